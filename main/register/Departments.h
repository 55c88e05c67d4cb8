#pragma once
// The rules of the departments screen, without a screen: the department list and the one update
// button that adds, renames or deletes by the picked row and the two fields. Each change runs in
// one transaction; the texts to show come back in order.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "main/data/Outcome.h"

namespace kp {

class Database;

class Departments {
public:
    // What the code and name boxes hold; the rules refuse more.
    static constexpr int kCodeLength = 10;
    static constexpr int kNameLength = 100;

    explicit Departments(Database& db) : db_(db) {}

    // Every department (code, name) in the order the settings rows come.
    std::vector<std::pair<QString, QString>> List() const;

    // `picked` is the code of the row last double-clicked (the marker text for a new
    // department, empty when none was). A rename or delete acts on the picked code and refuses a
    // changed code; a department that people still belong to is not deleted. The code is stored
    // without the blanks around it (a code of blanks is none); a code or name too long for its
    // box or holding a character no field takes is refused, naming the field.
    Outcome Update(const QString& picked, const QString& code, const QString& name,
                   const std::function<bool(const QString&)>& confirm) const;

private:
    qlonglong peopleIn(const QString& code) const;
    Database& db_;
};

}  // namespace kp
