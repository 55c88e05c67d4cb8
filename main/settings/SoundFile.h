#pragma once
// Sound files the station is to play: which of them its player can play, and how a file chosen
// from elsewhere joins the sound folder.
#include <QString>

namespace kp {

// Why the station's player cannot play the file, as the end of a sentence ("が見つかりません"
// style texts); empty when it can: a RIFF WAVE file of PCM samples of 8, 16, 24 or 32 bits with
// its format before its samples and at least one sample frame.
QString WaveProblem(const QString& path);

// A copy of the file in the folder, under the file's own name or, when another file has that
// name, the name with "_2", "_3", ... before its suffix: no file there is ever replaced. A file
// of the same bytes already there is used as it is. Returns the name used and whether a new file
// was made; throws UserFailure when no copy can be made.
struct PlacedFile {
    QString name;
    bool made = false;
};
PlacedFile PlaceInFolder(const QString& path, const QString& folder);

}  // namespace kp
