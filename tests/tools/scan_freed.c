/*
 * A preload library for the tests: it looks into every heap block the program
 * frees (free, and the old block of realloc) for known secret bytes, before
 * the block goes back to the allocator. A block that still holds any of them
 * was released without being wiped.
 *
 *   OLVANTA_SCAN_SECRETS=FILE LD_PRELOAD=libolvanta_scan_freed.so program ...
 *
 * FILE holds one secret per line: a label, a space, the secret in hexadecimal.
 * Each secret is looked for in pieces of 16 bytes (the last piece may overlap
 * the one before), so a block that holds only part of a secret is found too;
 * a secret of 8 to 15 bytes (a short password) is looked for whole.
 * Every hit is reported on standard error with the label, the block size and
 * a backtrace; at exit one summary line follows:
 *
 *   secret-scan: 12345 freed blocks scanned, 0 held secrets
 *
 * Only for the tests; not built with the sanitizers, which replace the
 * allocator themselves.
 */
#define _GNU_SOURCE
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void __libc_free(void* ptr);

enum { kPiece = 16, kMinPiece = 8, kMaxPieces = 4096, kMaxLabel = 32 };

struct piece {
  unsigned char bytes[kPiece];
  size_t size;
  char label[kMaxLabel];
};

static struct piece pieces[kMaxPieces];
static int pieceCount;
static int active;
static atomic_long scanned;
static atomic_long hits;
static _Thread_local int busy;

static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

static void say(const char* text) {
  ssize_t rc = write(2, text, strlen(text));
  (void)rc;
}

/* One line "label hex": its pieces. */
static void addSecret(const char* line, size_t len) {
  const char* space = memchr(line, ' ', len);
  if (space == NULL) return;
  size_t labelLen = (size_t)(space - line);
  if (labelLen >= kMaxLabel) labelLen = kMaxLabel - 1;
  const char* hex = space + 1;
  size_t hexLen = len - (size_t)(hex - line);
  size_t n = hexLen / 2;
  unsigned char* secret = __libc_malloc(n ? n : 1);
  if (secret == NULL) return;
  for (size_t i = 0; i < n; ++i) {
    int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      explicit_bzero(secret, n);
      __libc_free(secret);
      return;
    }
    secret[i] = (unsigned char)(hi << 4 | lo);
  }
  if (n >= kMinPiece) {
    const size_t piece = n < kPiece ? n : kPiece;
    for (size_t off = 0; pieceCount < kMaxPieces; off += piece) {
      if (off + piece > n) off = n - piece;
      memcpy(pieces[pieceCount].bytes, secret + off, piece);
      pieces[pieceCount].size = piece;
      memcpy(pieces[pieceCount].label, line, labelLen);
      pieces[pieceCount].label[labelLen] = 0;
      ++pieceCount;
      if (off + piece >= n) break;
    }
  }
  /* Or the program's next block in this place would hold the secret. */
  explicit_bzero(secret, n);
  __libc_free(secret);
}

__attribute__((constructor)) static void load(void) {
  const char* path = getenv("OLVANTA_SCAN_SECRETS");
  if (path == NULL) return;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    say("secret-scan: cannot open the secrets file\n");
    return;
  }
  static char text[1 << 20];
  size_t len = 0;
  for (ssize_t n; len < sizeof text && (n = read(fd, text + len, sizeof text - len)) > 0;)
    len += (size_t)n;
  close(fd);
  size_t start = 0;
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || text[i] == '\n') {
      if (i > start) addSecret(text + start, i - start);
      start = i + 1;
    }
  }
  explicit_bzero(text, len);
  active = pieceCount > 0;
}

__attribute__((destructor)) static void summary(void) {
  if (!active) return;
  char line[128];
  snprintf(line, sizeof line, "secret-scan: %ld freed blocks scanned, %ld held secrets\n",
           atomic_load(&scanned), atomic_load(&hits));
  say(line);
}

static void scan(void* ptr) {
  if (!active || busy || ptr == NULL) return;
  busy = 1;
  size_t size = malloc_usable_size(ptr);
  atomic_fetch_add(&scanned, 1);
  for (int i = 0; i < pieceCount; ++i) {
    if (size < pieces[i].size || memmem(ptr, size, pieces[i].bytes, pieces[i].size) == NULL)
      continue;
    atomic_fetch_add(&hits, 1);
    char line[160];
    snprintf(line, sizeof line, "secret-scan: %s found in a freed block of %zu bytes\n",
             pieces[i].label, size);
    say(line);
    void* frames[32];
    int depth = backtrace(frames, 32);
    backtrace_symbols_fd(frames, depth, 2);
    break;
  }
  busy = 0;
}

void free(void* ptr) {
  scan(ptr);
  __libc_free(ptr);
}

/* realloc as malloc, copy and free, so that the old block is always scanned
   (the C library's realloc may move a block without going through free). */
void* realloc(void* ptr, size_t size) {
  if (ptr == NULL) return __libc_malloc(size);
  if (size == 0) {
    free(ptr);
    return NULL;
  }
  void* fresh = __libc_malloc(size);
  if (fresh == NULL) return NULL;
  size_t old = malloc_usable_size(ptr);
  memcpy(fresh, ptr, old < size ? old : size);
  free(ptr);
  return fresh;
}
