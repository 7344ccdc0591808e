/* A library planted where the client must never load code from: when it is
   loaded, it notes so in the file QUORVEL_PLANTED_MARKER names. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void notePlantedLoad(void)
{
    const char *marker = getenv("QUORVEL_PLANTED_MARKER");
    FILE *file = marker ? fopen(marker, "a") : NULL;
    if (file) {
        fputs("planted code ran\n", file);
        fclose(file);
    }
}
