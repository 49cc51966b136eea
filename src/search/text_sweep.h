// Which subsections' text holds a pattern, found in one pass over the database file, whatever
// the directory makes of it: every stream is read alongside the others, record after record, and
// streams that are in the same state at the end of a record are read on as one. So the cost is
// the file's bytes, however many entries name one stream or wherever in another stream they
// begin. A subsection's text is what the decoder makes of its stream: the title, the lines it
// keeps, the additional-information block where it fits.
//
// The sweep reads a stretch at a time, so that its caller can look at the keyboard between
// stretches; it allocates nothing and ends no program: a stream it cannot read whole is damaged.
#pragma once

#include "database/help_types.h"

// Starts a sweep of the database open now for pattern[0..length) (letters compared without
// case, as FindInLine compares them) over the subsections of directory, which must stay as it
// is until the sweep is complete.
void StartTextSweep(const SubsectionDirectory& directory, const Byte* pattern, int length);

// Reads on for a stretch of the file (at most 128 KiB of records); false once the sweep is
// complete.
bool StepTextSweep();

// Once the sweep is complete: whether subsection number (1 to 4096) has a stream the decoder can
// read whole and its text holds the pattern; false for a subsection without text.
bool SweptHolds(int number);
