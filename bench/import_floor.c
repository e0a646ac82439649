/* The floor for an import of a CSV file into an empty list: what any program must do to
 * turn the file into the list, done as plainly as C allows. It reads the whole file with
 * one read, splits it into rows and fields (quoted fields, doubled quotes, CR LF), turns
 * each row into a 471-byte record (UTF-8 texts to Windows-1252 bytes, cut or filled with
 * blanks; the numbers as decimal), and writes the records as a new file beside the list,
 * synced, renamed over the list, the folder synced. It checks nothing the program checks
 * (the header's names, the numbers' range, characters the list cannot hold), does not
 * sort, and writes no scratch copy.
 *
 *     import_floor FILE.csv FOLDER
 *
 * The columns must be book, chapter, verse, text, topic, hidden in that order, as
 * --export writes them. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { RECORD = 471 };

static void fail(const char *what)
{
    perror(what);
    exit(1);
}

/* Windows-1252's bytes 0x80 to 0x9F. */
static const unsigned short upper[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static unsigned char byte_for(unsigned code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return (unsigned char)code;
    for (int i = 0; i < 32; ++i)
        if (upper[i] == code)
            return (unsigned char)(0x80 + i);
    return '?';
}

/* One field from `*at`: its text into `out` (cut to `width` and filled with blanks when
 * `width` is not 0), or its number into `number`. Leaves `*at` after the comma or at the
 * line end. */
static void field(const char **at, const char *end, unsigned char *out, size_t width, short *number)
{
    const char *p = *at;
    size_t used = 0;
    long value = 0;
    int negative = 0;
    int quoted = p < end && *p == '"';
    if (quoted)
        ++p;
    while (p < end) {
        unsigned c = (unsigned char)*p;
        if (quoted) {
            if (c == '"') {
                if (p + 1 < end && p[1] == '"') {
                    p += 2;
                } else {
                    ++p;
                    quoted = 0;
                    continue;
                }
            } else {
                ++p;
            }
        } else {
            if (c == ',' || c == '\n' || c == '\r')
                break;
            ++p;
        }
        if (c >= 0xC0) {
            int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            c &= 0x3F >> more;
            while (more-- > 0 && p < end)
                c = (c << 6) | ((unsigned char)*p++ & 0x3F);
        }
        if (number) {
            if (c == '-')
                negative = 1;
            else if (c >= '0' && c <= '9')
                value = value * 10 + (c - '0');
        } else if (used < width) {
            out[used++] = byte_for(c);
        }
    }
    if (number)
        *number = (short)(negative ? -value : value);
    else
        memset(out + used, ' ', width - used);
    if (p < end && *p == ',')
        ++p;
    *at = p;
}

static void put16(unsigned char *at, short value)
{
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)((unsigned short)value >> 8);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE.csv FOLDER\n", argv[0]);
        return 2;
    }
    int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0)
        fail(argv[1]);
    char *csv = malloc((size_t)info.st_size + 1);
    size_t got = 0;
    while (got < (size_t)info.st_size) {
        ssize_t n = read(in, csv + got, (size_t)info.st_size - got);
        if (n <= 0)
            fail("read");
        got += (size_t)n;
    }
    close(in);

    size_t capacity = 1024, count = 0;
    unsigned char *records = malloc(capacity * RECORD);
    const char *at = csv, *end = csv + got;
    const char *header = memchr(at, '\n', got);
    at = header ? header + 1 : end;
    while (at < end) {
        if (*at == '\n' || *at == '\r') {
            ++at;
            continue;
        }
        if (count == capacity) {
            capacity *= 2;
            records = realloc(records, capacity * RECORD);
            if (!records)
                fail("realloc");
        }
        unsigned char *r = records + count++ * RECORD;
        short chapter, verse, hidden;
        field(&at, end, r + 2, 15, NULL);
        field(&at, end, NULL, 0, &chapter);
        field(&at, end, NULL, 0, &verse);
        field(&at, end, r + 21, 400, NULL);
        field(&at, end, r + 421, 50, NULL);
        field(&at, end, NULL, 0, &hidden);
        put16(r, hidden);
        put16(r + 17, chapter);
        put16(r + 19, verse);
    }

    char list[4096], temporary[4096];
    snprintf(list, sizeof list, "%s/Pellan.Dat", argv[2]);
    snprintf(temporary, sizeof temporary, "%s/.Pellan.Dat.new", argv[2]);
    unlink(temporary);
    int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        fail(temporary);
    size_t done = 0, length = count * RECORD;
    while (done < length) {
        ssize_t n = write(out, records + done, length - done);
        if (n <= 0)
            fail("write");
        done += (size_t)n;
    }
    if (fsync(out) != 0 || close(out) != 0)
        fail("fsync");
    if (rename(temporary, list) != 0)
        fail("rename");
    int folder = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || fsync(folder) != 0)
        fail("fsync folder");
    close(folder);
    free(records);
    free(csv);
    return 0;
}
