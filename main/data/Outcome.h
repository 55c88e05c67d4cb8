#pragma once
#include <QStringList>

namespace kp {

// What a rule did: the texts to show, in order, and whether the change was made.
struct Outcome {
    QStringList messages;
    bool done = false;
};

}  // namespace kp
