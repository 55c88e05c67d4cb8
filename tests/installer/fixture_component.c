/* A component for the registration tests: its entry points append to the file named by
   KV_FIXTURE_COMPONENT_LOG; KV_FIXTURE_COMPONENT_FAIL makes registration fail. */
#include <stdio.h>
#include <stdlib.h>

static int mark(const char* what) {
    const char* path = getenv("KV_FIXTURE_COMPONENT_LOG");
    FILE* f;
    if (!path) return 1;
    f = fopen(path, "a");
    if (!f) return 1;
    fprintf(f, "%s\n", what);
    fclose(f);
    return 0;
}

int DllRegisterServer(void) {
    if (getenv("KV_FIXTURE_COMPONENT_FAIL")) return 1;
    return mark("register");
}

int DllUnregisterServer(void) { return mark("unregister"); }
