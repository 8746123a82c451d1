/* Runs one command and reports its wall time, peak memory and exit status:
 * "SECONDS MAX_RSS_KB STATUS" on one line into REPORT. The launcher is tiny,
 * so the peak memory of the child is its own, not that of a large parent it
 * was forked from. STATUS is the exit status, or 128 + the signal number.
 *
 * Usage: measure REPORT TIMEOUT_SECONDS COMMAND [ARG...] */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;

static void kill_child(int signal_number) {
  (void)signal_number;
  if (child > 0) kill(child, SIGKILL);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s REPORT TIMEOUT_SECONDS COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    perror(argv[3]);
    _exit(127);
  }
  signal(SIGALRM, kill_child);
  alarm((unsigned)atoi(argv[2]));
  int raw = 0;
  struct rusage usage;
  while (wait4(child, &raw, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  FILE* report = fopen(argv[1], "w");
  if (report == NULL) {
    perror(argv[1]);
    return 2;
  }
  fprintf(report, "%.6f %ld %d\n", seconds, usage.ru_maxrss, status);
  fclose(report);
  return 0;
}
