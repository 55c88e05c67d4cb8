#pragma once
// An operator's rights: the stored string of 20 characters, position 1 first, each "1" granted.
// What a position allows is decided here; the toolbar and the operators screen only ask.
#include <QString>
#include <array>
#include <optional>

namespace kp {

class Database;

class Rights {
public:
    static constexpr int kPositions = 20;
    // Positions that grant something; 1, 5 and 16 are not read.
    enum Position : int {
        EndProgram = 2,
        LogOut = 3,
        LogIn = 4,
        Station = 6,  // also the station's start after a login, with SYSTEM/IOSTART
        Presence = 7,
        Report = 8,
        Notices = 9,
        Button10 = 10,  // a toolbar button without a function
        People = 11,
        Departments = 12,
        Operators = 13,
        Settings = 14,
        Labels = 15,
        Maintenance = 17,  // changing stays on the presence list; no toolbar button
        Purposes = 18,
        Extended = 19,
        Messages = 20,
    };

    // Nothing granted.
    Rights() = default;
    // A stored string: only "1" grants; characters past the 20th, and positions the string is too
    // short for, grant nothing.
    explicit Rights(const QString& stored);
    static Rights All();

    bool granted(int position) const { return position >= 1 && position <= kPositions && on_[position]; }
    void grant(int position, bool on = true);
    // Always 20 characters, as the operators screen stores it.
    QString text() const;

    // Whether a login enables toolbar button `position` (a login disables the others it
    // governs; positions 1, 5, 16 and 17 are no rights-switched buttons and keep their state).
    static bool GovernsButton(int position);
    bool allowsButton(int position) const { return GovernsButton(position) && granted(position); }
    bool mayEndProgram() const { return granted(EndProgram); }
    bool mayLogOut() const { return granted(LogOut); }
    bool mayMaintainStays() const { return granted(Maintenance); }
    // Whether the station may open by itself after the login (SYSTEM/IOSTART decides whether it does).
    bool mayStartStation() const { return granted(Station); }
    // A screen that lists people or stays by department (7, 8, 9, 11): only then does the
    // operator keep department rows.
    bool listsByDepartment() const;

    bool operator==(const Rights&) const = default;

private:
    std::array<bool, kPositions + 1> on_{};
};

// The rights of an operator's login code as stored (statement 24); nullopt when no operator row
// has the code. A row without a rights string grants nothing. Throws DbError.
std::optional<Rights> StoredRights(Database& db, const QString& loginCode);

}  // namespace kp
