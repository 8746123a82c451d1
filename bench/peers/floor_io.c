/* floor-io: the input and output that any run of psapgen must do, and
 * nothing else. Reads the site data file and the template file whole,
 * creates <cwd>/floor-io/, writes the template's bytes unchanged into two
 * node files there and prints one "Create file: " line for each. No decoding,
 * no parsing, no rendering: the time and memory of a run that does only this
 * are the floor that psapgen is measured against.
 *
 * Usage: floor-io -data SITE.yaml -template TEMPLATE */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct bytes {
  char* data;
  size_t size;
};

static int read_whole(const char* path, struct bytes* out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  size_t capacity = fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
  out->data = malloc(capacity);
  out->size = 0;
  for (;;) {
    if (out->data == NULL) {
      close(fd);
      return -1;
    }
    if (out->size == capacity) {
      capacity *= 2;
      out->data = realloc(out->data, capacity);
      continue;
    }
    ssize_t n = read(fd, out->data + out->size, capacity - out->size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    out->size += (size_t)n;
  }
  close(fd);
  return 0;
}

static int write_whole(const char* path, const struct bytes* content) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < content->size) {
    ssize_t n = write(fd, content->data + done, content->size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    done += (size_t)n;
  }
  return close(fd);
}

int main(int argc, char** argv) {
  const char* data = NULL;
  const char* template = NULL;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "-data") == 0) data = argv[i + 1];
    if (strcmp(argv[i], "-template") == 0) template = argv[i + 1];
  }
  if (data == NULL || template == NULL) {
    fprintf(stderr, "usage: %s -data SITE.yaml -template TEMPLATE\n", argv[0]);
    return 2;
  }
  struct bytes site, text;
  if (read_whole(data, &site) != 0 || read_whole(template, &text) != 0) {
    perror("read");
    return 1;
  }
  if (mkdir("floor-io", 0755) != 0 && errno != EEXIST) {
    perror("mkdir floor-io");
    return 1;
  }
  const char* const files[] = {"floor-io/node0.yaml", "floor-io/node1.yaml"};
  for (int i = 0; i < 2; ++i) {
    printf("Create file: %s\n", files[i]);
    fflush(stdout);
    if (write_whole(files[i], &text) != 0) {
      perror(files[i]);
      return 1;
    }
  }
  free(site.data);
  free(text.data);
  return 0;
}
