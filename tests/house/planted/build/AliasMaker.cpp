// Planted: a maker of statements of one's own defined through a namespace alias and called
// through a `using` alias.
#include "main/data/Catalogue.h"

namespace kc = kp::catalogue;
namespace kp::catalogue { struct Maker; }
struct kc::Maker {
    static kp::Statement make(int number, QString text) { return kp::Statement(number, std::move(text), {}); }
};
using Mine = kc::Maker;

int Plant(kp::Database& db) { return db.execute(Mine::make(0, "DELETE FROM personal")); }
