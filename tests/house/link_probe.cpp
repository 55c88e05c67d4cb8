// A program of nothing but one library (linked whole) and what that library declares it links:
// a library that calls what it does not link fails here, as the build links it.
int main() { return 0; }
