/*
 * PeopleStatement claims no number and gives nullopt. Both GetSQL forms that take people values
 * end in catalogue::Fail with "not yet".
 */
#include "main/core/CatalogueParts.h"

namespace kp {
namespace catalogue {

std::optional<Statement> PeopleStatement(int, const Values&, const Depts*) { return std::nullopt; }

}  // namespace catalogue

Statement GetSQL(int number, const PersonFields&) { catalogue::Fail(number, "not yet"); }
Statement GetSQL(int number, const std::vector<Value>&) { catalogue::Fail(number, "not yet"); }

}  // namespace kp
