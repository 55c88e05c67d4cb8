#pragma once
// The people screen opened on the register's test database, as the given login.
#include <memory>

#include "main/data/Session.h"
#include "main/register/FormPersonal.h"
#include "tests/register/RegisterFixture.h"

namespace regtest {

class PersonalFixture : public RegisterFixture {
protected:
    void TearDown() override {
        form.reset();
        RegisterFixture::TearDown();
    }
    void open(const QString& login = "ADMIN") {
        kp::Session().LoginCode = login;
        form = std::make_unique<kp::FormPersonal>();
    }
    std::unique_ptr<kp::FormPersonal> form;
};

}  // namespace regtest
