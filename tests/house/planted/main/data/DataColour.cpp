// Planted: the data layer reading a header of Qt Gui, in a library that links it.
#include <QColor>

int PlantedColour() { return QColor(Qt::red).red(); }
