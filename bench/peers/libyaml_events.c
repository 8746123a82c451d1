/* The floor for reading site data: a bare libyaml event loop over a file's
 * bytes, building nothing. Exits 0 when the whole stream parses, 1 otherwise.
 *
 * Usage: libyaml_events FILE */
#include <stdio.h>
#include <stdlib.h>
#include <yaml.h>

static char* read_all(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  size_t capacity = 1 << 20, used = 0;
  char* data = malloc(capacity);
  size_t n;
  while (data != NULL && (n = fread(data + used, 1, capacity - used, f)) > 0) {
    used += n;
    if (used == capacity) data = realloc(data, capacity *= 2);
  }
  fclose(f);
  *size = used;
  return data;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  size_t size = 0;
  char* data = read_all(argv[1], &size);
  if (data == NULL) {
    perror(argv[1]);
    return 1;
  }
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, (const unsigned char*)data, size);
  long events = 0;
  int done = 0;
  while (!done) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      fprintf(stderr, "%s: line %lu: %s\n", argv[1], (unsigned long)parser.problem_mark.line + 1,
              parser.problem);
      return 1;
    }
    done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    ++events;
  }
  yaml_parser_delete(&parser);
  free(data);
  printf("%ld events\n", events);
  return 0;
}
