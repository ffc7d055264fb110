// The test Mindlets that the host's tests use: each really has (or lacks) what its name says,
// and the probe answers and records as scripted.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mindlets/tests/fake_answers.h"
#include "mindlets/tests/game_folder.h"
#include "mindlets/tests/mindlet_handle.h"

namespace {

// Drives small plug-in libraries through BoundMindlet and compares their exports, return values,
// standard error and log files with fixed expectations. The tests script the probe library through
// environment variables, set before Load, and through an output file that can change between two
// Create calls. Each slot that Create hands out is the key for the Think, Get and Remove calls
// that follow, and Release comes last. The environment belongs to the whole process, so the shared
// fixture clears these variables around every test.
constexpr const char* kProbeVariables[] = {"TREVIK_PROBE_OUTPUTS", "TREVIK_PROBE_OUTPUTS_FILE",
                                           "TREVIK_PROBE_SENSORS", "TREVIK_PROBE_LOG",
                                           "TREVIK_PROBE_LIFE_LOG"};

class TestMindlets : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        // A value inherited from the shell or left by other tests would script the probe here too.
        for (const char* name : kProbeVariables) unsetenv(name);
        game_ = StageGame();
    }
    void TearDown() override {
        for (const char* name : kProbeVariables) unsetenv(name);
        GameFolderTest::TearDown();
    }

    // A file that does not exist gives an empty list, so a log that was never written shows up as
    // a failed comparison.
    static std::vector<std::string> ReadLines(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string game_;
};

// The parameter is an index into kMindletExportNames.
class MindletWithoutExport : public TestMindlets, public ::testing::WithParamInterface<int> {};

TEST_P(MindletWithoutExport, LacksExactlyThatExport) {
    const int missing = GetParam();
    const std::string name = std::string("mindlet_without_") + kMindletExportNames[missing];
    BoundMindlet mindlet;
    ASSERT_TRUE(mindlet.Load(TestLib(name))) << name;
    // Checks both directions: with missing = 2, index 2 must be null and every other index
    // non-null, so a library lacking a second export fails too.
    for (int i = 0; i < kMindletExportCount; ++i)
        EXPECT_EQ(mindlet.exports[i] == nullptr, i == missing) << name << ": " << kMindletExportNames[i];
    mindlet.Release();
}

// Range leaves out its end, so the indices run from 0 to kMindletExportCount - 1, and each one
// needs a library named after its export.
INSTANTIATE_TEST_SUITE_P(Exports, MindletWithoutExport, ::testing::Range(0, static_cast<int>(kMindletExportCount)),
                         [](const auto& info) { return std::string(kMindletExportNames[info.param]); });

TEST_F(TestMindlets, CreateFailsAnswersMinusOneWithEveryExportPresent) {
    BoundMindlet mindlet;
    ASSERT_TRUE(mindlet.Load(TestLib("mindlet_create_fails")));
    // With every export bound, the -1 below can only be Create's own answer.
    EXPECT_TRUE(mindlet.HasAllExports());
    EXPECT_EQ(mindlet.Create(), -1);
    mindlet.Release();
}

TEST_F(TestMindlets, TurningFlagByteIsExportedOnlyByTheFlagVariants) {
    // A flag of -1 stands for "no such symbol", which must stay distinct from an exported byte
    // holding 0.
    const struct { const char* name; int flag; } cases[] = {
        {"mindlet_probe", -1}, {"mindlet_turning_flag0", 0}, {"mindlet_turning_flag1", 1}};
    for (const auto& c : cases) {
        BoundMindlet mindlet;
        ASSERT_TRUE(mindlet.Load(TestLib(c.name))) << c.name;
        EXPECT_TRUE(mindlet.HasAllExports()) << c.name;
        auto* flag = static_cast<const unsigned char*>(
            trevik::os::FindSymbol(mindlet.library, MINDLET_TURNING_FLAG_NAME));
        if (c.flag < 0) {
            EXPECT_EQ(flag, nullptr) << c.name;
        } else {
            ASSERT_NE(flag, nullptr) << c.name;
            EXPECT_EQ(*flag, c.flag) << c.name;
        }
        // The flag byte lives inside the library, so it is read before this release.
        mindlet.Release();
    }
}

TEST_F(TestMindlets, ProbeAnswersTheScriptedOutputsAsPlainInts) {
    setenv("TREVIK_PROBE_OUTPUTS",
           "rotate=900 translate=-1 strafe=2 pitch=-300 shoot=256 duck=1 jump=257 weapon=7 "
           "reload=2 use=0 bogus=3",
           1);
    BoundMindlet probe;
    // The capture spans both Load and Create, so the complaint is caught whichever of them reads
    // the script.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(probe.Load(TestLib("mindlet_probe")));
    int slot = probe.Create();
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(slot, 0);
    EXPECT_NE(errors.find("bogus=3"), std::string::npos) << "an unknown key is reported";
    probe.Think(slot, 1000);

    // The host's bool getters see the low byte only.
    const struct { int index; int value; } outputs[] = {
        {kMindletGetRotate, 900}, {kMindletGetTranslate, -1}, {kMindletGetStrafe, 2},
        {kMindletGetPitch, -300}, {kMindletGetShoot, 0},      {kMindletGetDuck, 1},
        {kMindletGetJump, 1},     {kMindletGetSecondShoot, 0}, {kMindletGetWeapon, 7},
        {kMindletGetReload, 2},   {kMindletGetUse, 0},
    };
    // 256 is 0x100, whose low byte is 0, so shoot reads as 0; 257 is 0x101 and jump reads as 1.
    // The second shoot is not in the script and reads as 0.
    for (const auto& output : outputs)
        EXPECT_EQ(probe.Get(output.index, slot), output.value) << kMindletExportNames[output.index];
    // ...while the answer itself is the whole int.
    auto shoot = reinterpret_cast<int (*)(int)>(probe.exports[kMindletGetShoot]);
    // Calling the export through an int signature bypasses the narrowing in Get.
    EXPECT_EQ(shoot(slot), 256);
    probe.Remove(slot);
    probe.Release();
}

TEST_F(TestMindlets, ProbeReadsItsOutputFileAtEveryCreate) {
    // The file below also sets rotate, and the expected 100 shows that it wins over this 1.
    setenv("TREVIK_PROBE_OUTPUTS", "rotate=1", 1);
    const std::string file = Path("outputs.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Create reads it.
    std::ofstream(file) << "rotate=100\ntranslate=2\n";
    setenv("TREVIK_PROBE_OUTPUTS_FILE", file.c_str(), 1);
    BoundMindlet probe;
    ASSERT_TRUE(probe.Load(TestLib("mindlet_probe")));
    int first = probe.Create();
    // Opening the stream truncates the file, so translate=2 is gone and the second instance
    // answers 0 for it.
    std::ofstream(file) << "rotate=-50";
    int second = probe.Create();
    // Read after the rewrite: the first instance keeps what it took at its own Create.
    EXPECT_EQ(probe.Get(kMindletGetRotate, first), 100);
    EXPECT_EQ(probe.Get(kMindletGetTranslate, first), 2);
    EXPECT_EQ(probe.Get(kMindletGetRotate, second), -50);
    EXPECT_EQ(probe.Get(kMindletGetTranslate, second), 0);
    probe.Remove(first);
    probe.Remove(second);
    probe.Release();
}

TEST_F(TestMindlets, ProbeLogsTheSensorAnswersOfEachThink) {
    const std::string log = Path("probe.log"), lifeLog = Path("life.log");
    setenv("TREVIK_PROBE_LOG", log.c_str(), 1);
    setenv("TREVIK_PROBE_LIFE_LOG", lifeLog.c_str(), 1);
    // Entries are separated by spaces, with arguments after a colon and commas between them. The
    // BOTEXP_ prefix may be left out, and the log repeats each entry as it is spelled here.
    setenv("TREVIK_PROBE_SENSORS",
           "GetYaw YawToPlayer:3 BOTEXP_GetVisionDistance:-22.5,300 IsMoving DebugSignal:hello", 1);
    BoundMindlet probe;
    ASSERT_TRUE(probe.Load(TestLib("mindlet_probe")));
    int slot = probe.Create();
    ASSERT_EQ(slot, 0);
    probe.Think(slot, 1000);
    probe.Think(slot, 1033);
    probe.Think(5, 1066);  // no such instance: no line

    char yaw[32], toPlayer[32];
    std::snprintf(yaw, sizeof yaw, "%f", FakeFloatAnswer("BOTEXP_GetYaw", 0));
    std::snprintf(toPlayer, sizeof toPlayer, "%f", FakeFloatAnswer("BOTEXP_YawToPlayer", 3));
    // The fake answer for two arguments is looked up by their sum: -22.5 + 300 = 277.5.
    const std::string answers =
        std::string(" GetYaw=") + yaw + " YawToPlayer:3=" + toPlayer +
        " BOTEXP_GetVisionDistance:-22.5,300=" +
        std::to_string(FakeIntAnswer("BOTEXP_GetVisionDistance", 277.5)) +
        " IsMoving=1 DebugSignal:hello=done";
    // The whole list is compared, so an extra line from the Think on slot 5 would fail here.
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"now=1000 slot=0" + answers,
                                                        "now=1033 slot=0" + answers}));
    probe.Remove(slot);
    probe.Remove(slot);   // no instance any more: no line
    // Read while the library is still loaded, so the probe has to get its lines into the file
    // without waiting for Release.
    EXPECT_EQ(ReadLines(lifeLog),
              (std::vector<std::string>{"create slot=0" + answers, "remove slot=0" + answers}));
    probe.Release();
}

TEST_F(TestMindlets, ProbeRefusesToLoadWithABadSensorList) {
    // In order: an unknown name, a missing argument, and an argument given to a sensor that takes
    // none.
    for (const char* list : {"GetYaw NoSuchSensor", "YawToPlayer", "GetHealth:1"}) {
        setenv("TREVIK_PROBE_SENSORS", list, 1);
        BoundMindlet probe;
        testing::internal::CaptureStderr();
        // Create is never called, so the list has to be checked during loading.
        EXPECT_FALSE(probe.Load(TestLib("mindlet_probe"))) << list;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("probe: bad sensor call"), std::string::npos) << list;
        probe.Release();
    }
}

}  // namespace
