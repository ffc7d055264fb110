// The test program's QApplication, on the offscreen platform: made before the first test and
// gone after the last.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

class OffscreenQt : public testing::Environment {
public:
    explicit OffscreenQt(const char* programName) : name_(programName) {}
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application keeps argc and argv; they live as long as this environment.
        argv_[0] = name_.data();
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    QApplication* app_ = nullptr;
};
