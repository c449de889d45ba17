// The result record the regular-expression plug-in hands back after each call, and the signatures
// of its five entries. Shared by the plug-in and the engine's binding, built together.
#pragma once

struct RegexRecord {
  char* outp;        // output of a substitution or transliteration (plug-in owned)
  char* outendp;     // its end
  int splitctr;      // number of split pieces
  char** splitp;     // split pieces as start and end pointers, pairwise
  int reserved;
  char* parap;       // the expression text the record was made for
  char* paraendp;
  char* transtblp;   // reserved for transliteration tables
  char** startp;     // match starts: [0] the whole match, then each group (null when unset)
  char** endp;       // match ends, the same order
  int nparens;       // number of groups
};

constexpr int kRegexMessageSize = 80;

extern "C" {
using BMatchFn = int (*)(const char* expr, char* start, char* end, RegexRecord** rec, char* msg);
using BSubstFn = int (*)(const char* expr, char* start, char* end, RegexRecord** rec, char* msg);
using BTransFn = int (*)(const char* expr, char* start, char* end, RegexRecord** rec, char* msg);
using BSplitFn = int (*)(const char* expr, char* start, char* end, int limit, RegexRecord** rec, char* msg);
using BRegfreeFn = void (*)(RegexRecord* rec);
}
