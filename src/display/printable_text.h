// What a message may print of a text that comes from outside (a file name, a line of a source):
// every character that would not print as itself on a terminal is written as an escape, so that
// a name cannot set the window title, clear the screen or hide the rest of the line. Both
// programs print names through these routines.
#pragma once

// Room for what ShowCharacter puts out: the longest escape ("\u{NNNN}") and its NUL.
inline constexpr int kShownCharacterRoom = 12;

// Reads the character at the front of text (size at least 1) and puts into shown, NUL
// terminated, what a message prints for it: the character itself, or an escape: \0 for NUL,
// \xNN for other control bytes, DEL, C1 controls and each malformed byte, \u{NNNN} for
// invisible format characters (bidirectional overrides, zero widths). Returns the bytes read.
int ShowCharacter(const char* text, int size, char (&shown)[kShownCharacterRoom]);

// Puts the NUL-terminated text into out (capacity bytes, at least 1), each character as
// ShowCharacter shows it, cut after the last one that fits with the NUL; returns the length.
int ShowText(const char* text, char* out, int capacity);

// Whether the first size bytes of a file look like UTF-8 text rather than binary data: none is
// NUL or a control other than the blanks and line ends, and all are well-formed UTF-8 (a
// sequence cut off at the end of the bytes too). Empty bytes are no text.
bool LooksLikeText(const char* bytes, int size);
