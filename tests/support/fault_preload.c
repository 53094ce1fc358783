/* Preloaded into the hauler binary by the store fault tests: files under
   $HAULER_FAULT_DIR behave as on a read-only file system
   (HAULER_FAULT=readonly) or a full disk (HAULER_FAULT=full). Works for any
   user, root included, where file modes would not stop anything. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Descriptors from 4096 up are not tracked, so the full-disk fault never applies to them. */
#define MAX_FD 4096
/* One flag per descriptor, set when its path lies under the fault directory. write and its
   relatives receive only a number, so the path must be judged at open time. */
static char tracked[MAX_FD];

/* The environment is read on each call, so a change made while the program runs takes effect at
   once. */
static int fault(const char* kind) {
    const char* f = getenv("HAULER_FAULT");
    return f && strcmp(f, kind) == 0;
}

static int under(const char* path) {
    const char* dir = getenv("HAULER_FAULT_DIR");
    /* An empty directory must be refused here: a prefix of length 0 would match every absolute
       path. */
    if (!dir || !*dir || !path) return 0;
    size_t n = strlen(dir);
    /* The character after the prefix must end a path component: /tmp/s covers /tmp/s and /tmp/s/a
       but not /tmp/store. This is plain text matching, so the directory needs the same spelling as
       the program's paths and no trailing slash. */
    return strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == 0);
}

/* O_CREAT counts even with read-only access, since it can make a new file. */
static int writeFlags(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

/* Also clears a stale flag when a number is reused for a file elsewhere. A failed open passes
   through unchanged. */
static int track(int fd, const char* path) {
    if (fd >= 0 && fd < MAX_FD) tracked[fd] = (char)under(path);
    return fd;
}

static int fullFd(int fd) { return fault("full") && fd >= 0 && fd < MAX_FD && tracked[fd]; }

/* RTLD_NEXT finds the definition after this library; calling the function by its plain name would
   recurse. The pointer is kept in a static, one per wrapper. It expands to several statements, so
   it cannot be the body of an unbraced if. */
#define NEXT(name) static __typeof__(name)* real_##name; if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* Shared body of the open wrappers; the variable arguments are whatever precedes `flags`. The
   read-only refusal comes before the real call, so nothing is created or truncated, while plain
   reads go through and have their descriptor tracked. */
#define OPEN_BODY(name, ...)                                               \
    mode_t mode = 0;                                                       \
    if (flags & (O_CREAT | O_TMPFILE)) {                                   \
        va_list ap;                                                        \
        va_start(ap, flags);                                               \
        mode = (mode_t)va_arg(ap, int);                                    \
        va_end(ap);                                                        \
    }                                                                      \
    if (fault("readonly") && under(path) && writeFlags(flags)) {           \
        errno = EROFS;                                                     \
        return -1;                                                         \
    }                                                                      \
    NEXT(name);                                                            \
    return track(real_##name(__VA_ARGS__, flags, mode), path);

int open(const char* path, int flags, ...) { OPEN_BODY(open, path) }
int open64(const char* path, int flags, ...) { OPEN_BODY(open64, path) }
/* Only the path text is judged, not dirfd, so a relative path does not match an absolute fault
   directory. */
int openat(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat, dirfd, path) }
int openat64(int dirfd, const char* path, int flags, ...) { OPEN_BODY(openat64, dirfd, path) }

int close(int fd) {
    NEXT(close);
    /* Cleared before the real close: once the number is free another thread may open a file on it,
       and clearing later would wipe that file's flag. */
    if (fd >= 0 && fd < MAX_FD) tracked[fd] = 0;
    return real_close(fd);
}

/* Expands to a complete if block, hence no semicolon after its uses. It returns before the real
   call, so a refused write leaves no partial data. */
#define FULL_CHECK(fd)  \
    if (fullFd(fd)) {   \
        errno = ENOSPC; \
        return -1;      \
    }

ssize_t write(int fd, const void* b, size_t n) { FULL_CHECK(fd) NEXT(write); return real_write(fd, b, n); }
ssize_t pwrite(int fd, const void* b, size_t n, off_t o) { FULL_CHECK(fd) NEXT(pwrite); return real_pwrite(fd, b, n, o); }
/* The 64-bit names are separate symbols that a program may bind to instead, so both forms need a
   wrapper. */
ssize_t pwrite64(int fd, const void* b, size_t n, off64_t o) { FULL_CHECK(fd) NEXT(pwrite64); return real_pwrite64(fd, b, n, o); }
int ftruncate(int fd, off_t l) { FULL_CHECK(fd) NEXT(ftruncate); return real_ftruncate(fd, l); }
int ftruncate64(int fd, off64_t l) { FULL_CHECK(fd) NEXT(ftruncate64); return real_ftruncate64(fd, l); }
int fallocate(int fd, int m, off_t o, off_t l) { FULL_CHECK(fd) NEXT(fallocate); return real_fallocate(fd, m, o, l); }
int fallocate64(int fd, int m, off64_t o, off64_t l) { FULL_CHECK(fd) NEXT(fallocate64); return real_fallocate64(fd, m, o, l); }
/* posix_fallocate returns its error number instead of setting errno, which rules out FULL_CHECK
   here. */
int posix_fallocate(int fd, off_t o, off_t l) { if (fullFd(fd)) return ENOSPC; NEXT(posix_fallocate); return real_posix_fallocate(fd, o, l); }
int posix_fallocate64(int fd, off64_t o, off64_t l) { if (fullFd(fd)) return ENOSPC; NEXT(posix_fallocate64); return real_posix_fallocate64(fd, o, l); }

#define RO_PATH(p)                              \
    if (fault("readonly") && under(p)) {        \
        errno = EROFS;                          \
        return -1;                              \
    }

int unlink(const char* p) { RO_PATH(p) NEXT(unlink); return real_unlink(p); }
/* Either end under the directory is enough to refuse, so a temporary file written elsewhere cannot
   be moved into it. */
int rename(const char* a, const char* b) { RO_PATH(a) RO_PATH(b) NEXT(rename); return real_rename(a, b); }
int mkdir(const char* p, mode_t m) { RO_PATH(p) NEXT(mkdir); return real_mkdir(p, m); }
