#pragma once
// The rules of the people register, without a screen: which departments an operator may search,
// the search with its grid texts, loading one person, and saving and deleting a person with their
// checks in order. Each change runs in one transaction; nothing here shows a message: the texts
// to show come back in order and the screen shows them.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "main/data/Catalogue.h"
#include "main/data/ListEntry.h"
#include "main/data/Outcome.h"
#include "main/data/Session.h"

namespace kp {

// A birthday as typed or imported in the form it is stored and shown, "yyyy/mm/dd", read as a
// date typed alone (NormalizeTypedDate); the empty text for a blank one; nullopt for a text that
// is not a real date.
std::optional<QString> NormalizeBirthday(const QString& typed);


class PeopleRegister {
public:
    static constexpr int kColumns = 20;
    // The grid's columns, in the order the CSV files share.
    enum Column {
        ColID, ColName, ColDept, ColDeptName, ColName2, ColMail, ColBirthday, ColSex, ColAddr, ColTel, ColTel2,
        ColMemo1, ColMemo2, ColMemo3, ColMemo4, ColMemo5, ColMailSend, ColTitle, ColBora, ColStamp
    };
    // The most characters the edit box of a column holds, 0 for no limit. The import refuses a
    // longer value: a box would cut it, and the next save would store the cut text.
    static int MaxLength(int column);
    // An ID as the register and the import store it: without blanks around it, full-width
    // letters and digits in their ordinary forms, upper-cased.
    static QString StoredId(const QString& typed);
    // Why the text cannot be stored in the column (naming it by its title): longer than the
    // column's box, or a character no field takes. Empty when it can.
    static QString FieldProblem(int column, const QString& text);
    // The text a memo number (its normal form) reads back as once stored ("0.123456789" for
    // ".123456789"), which its box must hold.
    static QString StoredNumberText(const QString& number);

    explicit PeopleRegister(Database& db) : db_(db) {}

    // The grid's column titles, which the CSV files share.
    static QStringList Titles();

    // Reads the departments the operator may see; their entries fill the screen's lists.
    void LoadDepartments(const QString& loginCode);
    QStringList DeptEntries() const;

    // Whether the search offers the people whose department is empty or not registered, whom no
    // list of departments holds: to the administrator alone, who finds and mends them here.
    bool OffersUnlisted() const { return visible_.all; }
    // The search list's entry for them.
    static QString UnlistedEntry();

    // The departments a search covers: the selected ones, or when none is selected (and not
    // `unlisted`) every department the operator may see, as every list takes them
    // (ListedDepartments: an operator without departments finds nobody). `unlisted` adds the
    // people outside every department when OffersUnlisted().
    Depts SearchScope(const QStringList& selectedCodes, bool unlisted = false) const;

    // One query for the people and their department names; each row holds the 20 grid texts.
    // `idKey` is part of an ID in any spelling (StoredIdText).
    std::vector<QStringList> Search(const QString& idKey, const QString& nameKey,
                                    const QStringList& selectedCodes, bool unlisted = false) const;
    // The text a grid cell shows for a stored value of that column.
    static QString CellText(int column, const Value& stored);

    // The place in DeptEntries() of a person's stored department code, compared as the database
    // compares codes; -1 when no listed department has it (the box then shows none, and a save
    // asks for one rather than moving the person).
    int DeptEntryOf(const QString& storedCode) const;

    // The stored person of that ID in the edit fields' form (`department` holds the code
    // only); nullopt when nobody has the ID.
    std::optional<PersonFields> Load(const QString& id) const;

    // The register button. `fields` are the edit fields; on success the normal forms are written
    // back (birthday "yyyy/mm/dd", memo numbers, points) and, after an insert, `id` and `loaded`
    // hold the stored (upper-case) ID. `loaded` is the ID of the person in the fields.
    Outcome Save(PersonFields& fields, bool newRecord, QString& loaded) const;

    // The delete button: removes the loaded person after `confirm` (the question's text) says
    // yes; a typed ID that is not the loaded one is refused.
    Outcome Delete(const QString& typed, const QString& loaded,
                   const std::function<bool(const QString&)>& confirm) const;

private:
    Database& db_;
    Depts visible_;
};

}  // namespace kp
