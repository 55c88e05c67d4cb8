// Planted: a maker of statements of one's own, under the catalogue's name and an attribute.
#include "main/data/Catalogue.h"

namespace kp::catalogue {
struct [[maybe_unused]] Maker {
    static Statement make(int number, QString text, QVariantList values) {
        return Statement(number, std::move(text), std::move(values));
    }
};
}  // namespace kp::catalogue

int Plant(kp::Database& db) { return db.execute(kp::catalogue::Maker::make(0, "DELETE FROM inout", {})); }
