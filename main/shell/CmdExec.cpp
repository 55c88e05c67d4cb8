/*
 * One factory and one shared slot serve the whole program. CreateCmdExec uses the factory when one
 * is set and a plain CmdExec otherwise. Begin must come before SetClosing and End, each of which
 * throws when the object is not running.
 */
#include "main/shell/CmdExec.h"

#include "main/data/Clock.h"

namespace kp {
namespace {
// A function-local static, built on first use and shared by CreateCmdExec and SetCmdExecFactory.
CmdExecFactory& factory() {
    static CmdExecFactory f;
    return f;
}
}  // namespace

void CmdExec::Begin() {
    running_ = true;
    closing_ = false;
    started_ = Now();
}

void CmdExec::SetClosing(bool closing) {
    if (!running_) throw CmdExecError("AtlDos.CmdExec: the component was not started");
    closing_ = closing;
}

void CmdExec::End() {
    if (!running_) throw CmdExecError("AtlDos.CmdExec: the component was not started");
    running_ = false;
}

std::shared_ptr<CmdExec> CreateCmdExec() {
    // An empty std::function tests false, so clearing the factory brings back the plain CmdExec.
    std::shared_ptr<CmdExec> obj = factory() ? factory()() : std::make_shared<CmdExec>();
    // A factory that returns null is reported as a creation failure.
    if (!obj) throw CmdExecError("AtlDos.CmdExec: the component could not be created");
    return obj;
}

std::shared_ptr<CmdExec>& CmdExecObject() {
    static std::shared_ptr<CmdExec> object;
    return object;
}

void SetCmdExecFactory(CmdExecFactory f) { factory() = std::move(f); }

}  // namespace kp
