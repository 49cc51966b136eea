// The decoded text of a database's subsections as ovrin-db search and refs read it: lines in
// code page 866, patterns from the command line, and lines of output for grep-like listings.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "database/help_types.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"

// The line of the decoded text that separates the additional-information block from the main
// lines (the reader draws it, the database does not hold it), or 0 when there is none.
int SeparatorLine(const ScannedSubsection& subsection, const TextBuffer& text);

// Latin and Cyrillic capitals of code page 866 (А-Я and Ё) as small letters; other bytes as
// they are.
Byte SmallLetter(Byte character);

// A pattern given in UTF-8 as code page 866 bytes. On a character the code page lacks, or a
// byte that is not UTF-8, returns false with a message that names it.
bool PatternToCp866(const std::string& utf8, std::string& cp866, std::string& problem);

// Code page 866 text as one line of output: UTF-8 as the reader shows it, trailing blanks
// dropped, the control codes 00h to 1Fh and 7Fh written as \xNN so that no terminal acts on
// them.
std::string PrintableText(const Byte* text, int length);

// "FILE:N:LINE:COL: " the place of a match or a reference in grep's form.
std::string PlacePrefix(const std::string& file, int subsection, int line, int column);

// The subsection numbers 1 to 4096 of a command line: the number, or 0 if text is not one.
int SubsectionNumberOf(const std::string& text);

// The exit status of search and refs for an error, as grep has it (1 is "nothing found").
inline constexpr int kListingError = 2;

// What a listing does with one subsection the reader can show, decoded: writes its lines and
// says whether it found anything there.
using SubsectionLister = std::function<bool(int number, const ScannedSubsection& subsection,
                                            const TextBuffer& text, const LinkTable& links)>;

// Runs a listing for the subcommand command over every subsection of file that the reader can
// show, in order of number. A file that cannot be read or is no database is reported on err, and
// so is each subsection with text whose stream cannot be read, which is skipped (the scan's
// other reports are left out, since the listings do not check databases). With a sought text
// (code page 866), only the subsections whose text holds it, letters compared without case as
// the reader's text search finds them in one pass over the file, are decoded and listed.
// Returns the exit status: found, nothing found, or an error, as grep has them.
int ListShownSubsections(const std::string& command, const std::string& file, std::ostream& err,
                         const SubsectionLister& list, const std::string& sought = "");
