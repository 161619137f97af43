// The string library: character classes, words and quoted text, splitting,
// number and logical conversion, search, comparison, substitution, case,
// blanks, joining and file-name parts.  These rules are the rules of the
// script language itself (which characters separate words, how primes group
// words, what counts as a number).
//
// Texts are fixed-length fields: a std::string of exactly the field's
// length, blank-padded on the right.  Positions are 1-based.  A routine that
// writes into a caller's field (a std::string& argument, or an element of a
// word list) keeps that field's length: shorter results are blank-padded,
// longer ones cut on the right.  Word lists are passed as spans over the
// caller's elements (element k of the system is list[k-1]); every element
// must already have its field length.
//
// A separator character is any code below 33 or 255; a word is a maximal run
// of the other (displayable) codes 33..254.  The trimmed length of a text is
// the position of its last non-blank character (only code 32 is trimmed).
//
// Misuse and exhausted work fields end the program at once with a fixed text
// on the log and standard error and exit status 1; readers of numbers and
// logicals never stop, they return an error flag.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace STRING_ROUTINES {

// ---------------------------------------------------------------------------
// Character classes and positions

// True when the first character of c is a separator (code below 33, or 255);
// true for an empty text.
bool ILNDSP(std::string_view c);
// True when the first character of c has a code below 32 or is 255 (the
// blank counts as displayable).
bool IRNDSP(std::string_view c);
// Position of the first displayable character; length + 1 when there is
// none; 0 for a text of length 0.
int LENL(std::string_view s);
// As LENL, but 1 when s holds no displayable character.
int LENL2(std::string_view s);
// Position of the last character of the first word; 0 when s holds no word.
int INDEXB(std::string_view s);
// Number of words in s.
int NSTR(std::string_view s);
// True when s(i) is a prime and s(max(i-1,1)) is not a backslash.
bool ISPRIME(std::string_view s, int i);

// ---------------------------------------------------------------------------
// Word extraction and splitting
//
// The splitters that take a capacity never write past it nor past the end of
// the list: they keep the words that fit and return how many words of s were
// dropped for lack of room (0 when all fit), so a caller can report it.

// word := the first word of s; iend := its end position (INDEXB); a blank
// word and iend = 0 when s holds no word.
void STR_S2(std::string_view s, std::string& word, int& iend);
void STR_S(std::string_view s, std::string& word);
// The first n words of s into words(1..n) (at most words.size()); elements
// after the last word become blank.
void STR_SN(std::string_view s, std::span<std::string> words, int n);
// All words of s into words(1..nw); capacity min(maxw, words.size()).
int STR_SN3(std::string_view s, std::span<std::string> words, int maxw, int& nw);
// All words of s, a text between two primes counting as one word (blanks
// kept, "''" a blank word); primes also separate words.  An odd number of
// primes ends the program.
int STR_SN2(std::string_view s, std::span<std::string> words, int maxw, int& nw);
// STR_SN2 on the part of s between its first "(" and its first ")".
int STR_SN4(std::string_view s, std::span<std::string> words, int maxw, int& nw);
// STR_SN2 where an escaped prime "\'" is a literal prime inside its word
// (so is a pair of backslashes): the splitter of keyword values.
int STR_SN6(std::string_view s, std::span<std::string> words, int maxw, int& nw);
// The fields of s between occurrences of the one-character separator sep
// (k separators give k + 1 fields; leading blanks kept; empty fields blank).
// More fields than min(maxn, fields.size()) end the program.
void STR_SN5(std::string_view s, std::span<std::string> fields, int maxn, int& n, std::string_view sep);
// Start positions of every occurrence (overlaps included) of the trimmed sub
// in the trimmed s; more than min(maxpos, pos.size()) ends the program.
void GETPOS2(std::string_view s, std::string_view sub, std::span<int> pos, int maxpos, int& npos);
// out := the word that ends to the left of position ipos (blank when none);
// a word longer than out is reported on unit 6 and out is left unchanged.
void RDLEFT(std::string_view s, int ipos, std::string& out);

// ---------------------------------------------------------------------------
// Number and logical conversion
//
// ierr: 0 success; 1 from the routines' own tests; otherwise the status of
// the list-directed read (positive for an error).

// One real from s by a list-directed read (repeat counts, D exponents); a
// value starting with one of "nNdDeEiI,/" or a blank s gives ierr = 1; x is
// left unchanged on any failure.
void STR_R(std::string_view s, float& x, int& ierr);
// STR_R, then rounded to the nearest integer, halves away from zero; i = 0
// when the read fails or the value lies outside the integer range.
void STR_I(std::string_view s, int& i, int& ierr);
// The first word of s (cut to 40 characters) read as F40.0, blanks ignored.
void STR_R3(std::string_view s, float& x, int& ierr);
// The plotting program's readers of the whole text (its first 40
// characters) as F40.0, blanks ignored; STR_I2 rounds (halves away from
// zero) and leaves i unchanged when the read fails.
void STR_R2(std::string_view s, float& x, int& ierr);
void STR_I2(std::string_view s, int& i, int& ierr);
// A logical from the first word of s: with opt "o"/"O" the words ON and OFF,
// otherwise a word starting ".T" or ".F" (any case).
void STR_L(std::string_view s, bool& l, std::string_view opt, int& ierr);
// Exactly n values from the first n words (at most the list's size); ierr
// is the flag of the first read that failed (a missing word fails), 0 when
// all n were read.
void STR_RN(std::string_view s, std::span<float> x, int n, int& ierr);
void STR_IN(std::string_view s, std::span<int> i, int n, int& ierr);
void STR_LN(std::string_view s, std::span<bool> l, int n, std::string_view opt, int& ierr);
// Every word of s (cut to 40 characters, at most 1024 words and the list's
// size) read until the first failure; nx := the number read before it.
// Return the number of words dropped for lack of room.
int STR_RN2(std::string_view s, std::span<float> x, int maxx, int& nx, int& ierr);
int STR_IN2(std::string_view s, std::span<int> i, int maxx, int& nx, int& ierr);
// Every word read with STR_L, errors included; nl := the number of words.
int STR_LN2(std::string_view s, std::span<bool> l, int maxl, int& nl, std::string_view opt, int& ierr);
// Writes x into s: ndec < 0 gives an integer field of npre characters;
// otherwise an F field of npre + ndec characters with the point at column
// npre.  Too large a value gives asterisks; a field wider than s gives "*"
// in column 1.  npre < 1 or a field wider than 99 ends the program.
void R_STR(float x, std::string& s, int npre, int ndec);
// Writes i right-justified in the first npre characters of s, blanks after;
// npre above the length of s or outside 1..99 ends the program.
void I_STR(int i, std::string& s, int npre);

// ---------------------------------------------------------------------------
// Search, comparison and substitution
//
// Word-delimited: preceded by a blank or at position 1, followed by a blank
// or at the trimmed end.  Only the blank delimits.

// First word-delimited occurrence of word (its leading separators and
// trailing blanks ignored) in s; 0 when none.
int INDEXW(std::string_view s, std::string_view word);
// The word INDEXW looks for: without its leading separators and trailing
// blanks; empty when there is none.
std::string_view bare_word(std::string_view word);
// INDEXW plus the trimmed length of word minus 1; 0 when INDEXW is 0.
int INDEXWR(std::string_view s, std::string_view word);
// Position of the last character of the first occurrence of sub (full
// length); 0 when none or when sub is empty or longer than s.
int INDEXR(std::string_view s, std::string_view sub);
// First position within the trimmed s whose character occurs in set.
int INDEX2(std::string_view s, std::string_view set);
// Position of the first occurrence of sub outside quoted text; 0 when none
// or when the last quote is not closed.
int INDEXS(std::string_view s, std::string_view sub);
// 1 when s matches pattern ("#" any digit), same trimmed lengths; else 0.
int INDEX3(std::string_view s, std::string_view pattern);
// Case-insensitive whole-word test (first 512 characters of each).
bool STRGIN(std::string_view s, std::string_view word);
// Equal after moving leading blanks to the end, blank-padded comparison.
bool STRING_COMPARE(std::string_view a, std::string_view b);

// List searches over list(1..n) (n at most list.size()): index of the entry
// found, 0 when none.
int IFINDWORD(std::string_view word, std::span<const std::string> list, int n);   // equal
int IFIND2WORD(std::string_view word, std::span<const std::string> list, int n);  // INDEXW
int IFIND5WORD(std::string_view word, std::span<const std::string> list, int n);  // STRGIN
int IFIND6WORD(std::string_view word, std::span<const std::string> list, int n);  // INDEXW, last
int IFIND3WORD(std::string_view word, std::span<const std::string> list, int n);  // substring
// Every index k with INDEX3(list(k), pattern) = 1 into idx(1..nidx) (at most
// min(maxidx, idx.size()) stored); returns the first such index, 0 if none.
int IFIND4WORD(std::string_view pattern, std::span<const std::string> list, int n, std::span<int> idx, int maxidx,
               int& nidx);
// idx(j) := IFINDWORD(words(j), list, n) for j = 1..nw; a word not found is
// reported on unit 6 and its idx(j) left unchanged.
void IFINDWORDN(std::span<const std::string> words, int nw, std::span<const std::string> list, int n,
                std::span<int> idx);

// Replaces s(ipos+1..ipos+lold) by the whole of new; ends the program when s
// is blank, ipos is beyond its trimmed length, or the result does not fit.
void SUBS(std::string& s, int ipos, int lold, std::string_view new_);
// Replaces every occurrence of old (searched with its full length, its
// trimmed length replaced) by new, left to right, never rescanning inserted
// text; a blank old ends the program.
void SUBS2(std::string& s, std::string_view old, std::string_view new_);
void SUBS2N(std::span<std::string> list, int n, std::string_view old, std::string_view new_);
// table(nrow, ncol) stored by columns: every entry holding old as a
// word-delimited word becomes new.
void SUBS2NN(std::span<std::string> table, int nrow, int ncol, std::string_view old, std::string_view new_);
// Removes every occurrence of sub, including those the removal creates; a
// blank sub ends the program.
void RMSTRS(std::string& s, std::string_view sub);

// ---------------------------------------------------------------------------
// Case, blanks, joining and file-name parts (ASCII letters only)

void UPPER(std::string& s);   // over the trimmed length
void LOWER(std::string& s);   // over the whole length
// s2 := s1 upper-cased; s2 shorter than the trimmed s1 ends the program.
void UPPER2(std::string_view s1, std::string& s2);
void UPPERP(std::string& s);  // not between primes (ISPRIME primes)
void LOWERP(std::string& s);  // not between primes (every prime)

int LENR2(std::string_view s);  // trimmed length, at least 1
// The plotting program's own helpers.  LENR: position of the last
// displayable character (codes 33..254), 0 when there is none.  LENR_ORG:
// position of the last character that is neither a blank nor the character
// 0, and 0 when the first character is 0.  BLANK fills s with blanks (a text
// of length 0 stops the program).  LJUST and RJUST move the displayable
// text to the left or right end of the field, blanks filling the rest.
int LENR(std::string_view s);
int LENR_ORG(std::string_view s);
void BLANK(std::string& s);
void LJUST(std::string& s);
void RJUST(std::string& s);
void SUBSTAB(std::string& s);   // tabs within the trimmed length to blanks
void PADBLN(std::string& s);    // blanks after the trimmed length
void RMBLANKS(std::string& s);  // removes blanks within the trimmed length
void RMCHRS(std::string& s, std::string_view c);  // removes every c(1:1)
void RMPRIMES(std::string& s);

// Joins without a separator; trim(x) is x up to its trimmed length.
void CONCAT(std::string_view a, std::string_view b, std::string& c);   // trim(a) // trim(adjustl(b))
void CONCAT2(std::string_view a, std::string_view b, std::string& c);  // trim(a) // trim(b)
void ADDSTR(std::string& s, std::string_view add);                     // trim(s) // trim(adjustl(add))
void ADD2STR(std::string& s, std::string_view add);                    // trim(s) // trim(add)
void ADD3STR(std::string_view pre, std::string& s);                    // trim(pre) // trim(adjustl(s))
void ADD4STR(std::string_view pre, std::string& s);                    // trim(pre) // trim(s)
// out := list(1) // list(2) // ... // list(n), each trimmed with its leading
// blanks kept; n = 0 writes a warning line and gives a blank out.
void CONCAT3(std::span<const std::string> list, int n, std::string& out);
// The last n characters of trim(s), left-adjusted in 64 characters; n above
// 64 ends the program.
std::string RIGHT_SIDE(std::string_view s, int n);

// File-name parts ("/" separates directories, "." extensions; a "." at
// position 1 or 2 of a name beginning with "." starts no extension).
void DIRECT(std::string_view f, std::string& dir);     // directory with its final "/"
void ROOTFN3(std::string_view f, std::string& name);   // name without directory
void ROOTFN(std::string_view f, std::string& root);    // ... and without last extension
void ROOTFN2(std::string_view f, std::string& root);   // ... and without all extensions
void DIROOT(std::string_view f, std::string& root);    // directory and name, no last extension

}  // namespace STRING_ROUTINES
