#pragma once
// Another connection that holds the database's write lock for a while, from a thread of its own:
// what a second instance's long write looks like to this one.
#include <QString>
#include <chrono>
#include <exception>
#include <future>
#include <thread>

#include "main/data/Database.h"
#include "main/data/RawSql.h"

namespace kptest {

class WriteLockHolder {
public:
    // Returns once the lock is held; it is let go `hold` later.
    WriteLockHolder(const QString& file, std::chrono::milliseconds hold) {
        std::promise<void> held;
        std::future<void> ready = held.get_future();
        thread_ = std::thread([file, hold, held = std::move(held)]() mutable {
            try {
                kp::Database db;
                db.open(file, {}, kp::Database::OpenMode::MustExist);
                kp::RawSql(db).execute(QStringLiteral("BEGIN IMMEDIATE"));
                held.set_value();
                std::this_thread::sleep_for(hold);
                kp::RawSql(db).execute(QStringLiteral("COMMIT"));
            } catch (...) {
                try {
                    held.set_exception(std::current_exception());
                } catch (const std::future_error&) {
                }
            }
        });
        try {
            ready.get();  // rethrows when the lock could not be taken
        } catch (...) {
            thread_.join();
            throw;
        }
    }
    ~WriteLockHolder() { thread_.join(); }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

private:
    std::thread thread_;
};

}  // namespace kptest
