// Planted: a platform layer that links the data layer's library by its file (see CMakeLists.txt).
int PlantedCsvLink() { return 0; }
