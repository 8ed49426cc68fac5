/* Bregexp.dll's C interface: a Perl-syntax regular-expression search over a byte range.
 *
 * The record's layout is the library's published one, so that a program built against this
 * interface can load ours or any other library that has it. Members this library does not use
 * stay zero. Everything the library allocates hangs off the record and is freed by BRegfree.
 */
#ifndef QUELVANE_MATCHER_BREGEXP_H
#define QUELVANE_MATCHER_BREGEXP_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define BREGEXP_CALL __cdecl
#else
#define BREGEXP_CALL
#endif

typedef struct bregexp {
  const char* outp;       /* not used: zero */
  const char* outendp;    /* not used: zero */
  int splitctr;           /* not used: zero */
  const char** splitp;    /* not used: zero */
  int rsv1;               /* not used: zero */
  char* parap;            /* not used: zero */
  char* paraendp;         /* not used: zero */
  char* transtblp;        /* not used: zero */
  char** startp;          /* nparens + 1 entries: [0] the whole match, [i] group i; null when unset */
  char** endp;            /* one past the end of each span in startp */
  int nparens;            /* the number of capturing groups */
} BREGEXP;

/* The size of the message buffer that BMatch may write, its terminating NUL included. */
#define BREGEXP_MESSAGE_SIZE 80

/* Searches [target, targetEnd) for the pattern in Perl's match-operator form ("/re/flags" or
 * "m{re}flags"). Returns 1 when it holds a match (described by *record), 0 when not, and a
 * negative value on an error, with a NUL-terminated message of at most BREGEXP_MESSAGE_SIZE
 * bytes in message. With *record null the pattern is compiled and a new record is stored there;
 * a later call with the same record and the same pattern text reuses the compiled program. */
int BREGEXP_CALL BMatch(char* pattern, char* target, char* targetEnd, BREGEXP** record, char* message);

/* Frees the record and everything it owns; null is a no-op. */
void BREGEXP_CALL BRegfree(BREGEXP* record);

typedef int(BREGEXP_CALL* BMatchFunction)(char*, char*, char*, BREGEXP**, char*);
typedef void(BREGEXP_CALL* BRegfreeFunction)(BREGEXP*);

#ifdef __cplusplus
}
#endif

#endif
