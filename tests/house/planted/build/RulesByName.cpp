// Planted: a rules library that links the card reader's library and the station's by -l name
// (see CMakeLists.txt).
int PlantByName() { return 0; }
