/* A stand-in for the browser the Windows program starts in window mode
   (STICKWISE_BROWSER): writes its one argument, the page's address, into
   the file named by STICKWISE_STAND_IN_OUT and ends, so that the test can
   open the address in its own browser. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  const char* out = getenv("STICKWISE_STAND_IN_OUT");
  if (out == NULL || argc != 2) return 2;
  FILE* file = fopen(out, "w");
  if (file == NULL) return 1;
  fputs(argv[1], file);
  return fclose(file) == 0 ? 0 : 1;
}
