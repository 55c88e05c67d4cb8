#pragma once
// The outside component the main window starts at start-up and finishes at the end of the
// program ("AtlDos.CmdExec"). Ours is a small session object: it remembers that the program is
// running and that it was asked to close. Each call throws CmdExecError when it fails.
#include <QDateTime>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kp {

class CmdExecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CmdExec {
public:
    virtual ~CmdExec() = default;
    // Called once at start-up.
    virtual void Begin();
    // Called at the end of the program with true, before End.
    virtual void SetClosing(bool closing);
    // Called last at the end of the program.
    virtual void End();

    bool running() const { return running_; }
    bool closing() const { return closing_; }
    QDateTime started() const { return started_; }

private:
    bool running_ = false;
    bool closing_ = false;
    QDateTime started_;
};

using CmdExecFactory = std::function<std::shared_ptr<CmdExec>()>;
// Creates the component "AtlDos.CmdExec"; throws CmdExecError when it cannot be created.
std::shared_ptr<CmdExec> CreateCmdExec();
// Replaces how the component is created (tests); an empty factory restores ours.
void SetCmdExecFactory(CmdExecFactory factory);
// The component the main window started; empty before and after.
std::shared_ptr<CmdExec>& CmdExecObject();

}  // namespace kp
