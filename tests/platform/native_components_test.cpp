// The native components over the real JVM and the desktop Java side: how
// many Java calls each operation makes, the listener proxies, soft failure
// and the e-mail opener.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "native_fixture.h"
#include "platform/native/email_plugin.h"
#include "platform/native/native_device.h"
#include "platform/native/native_network.h"
#include "platform/native/splash_plugin.h"
#include "platform/native/umeng_push_plugin.h"

namespace platformtest {
namespace {

using namespace PirnEngine::Native;

template <class T>
std::shared_ptr<T> Get(PirnEngine::NativeManager& m, const std::string& name) {
    // The manager hands components out by name through a common base, so the cast checks that the
    // name leads to the expected class. A failed cast is recorded with the name and returned as
    // null.
    auto c = std::dynamic_pointer_cast<T>(m.GetNativeComponent(name));
    EXPECT_TRUE(c) << name;
    return c;
}

TEST_F(NativeTest, PluginsFindTheirJavaObjectOnceAndCallItEveryTime) {
    auto splash = Get<SplashPlugin>(*manager, "SplashPlugin");
    splash->HideSplash();
    splash->HideSplash();
    EXPECT_EQ(JavaCalls("SplashPlugin.__hideSplash"), 2);
    // One lookup for two calls: the plugin keeps the Java object it found the first time.
    EXPECT_EQ(JavaCalls("findNativeComponent:com.pirn.engine.splash.SplashPlugin"), 1);
    EXPECT_TRUE(world.log().Contains("SplashPlugin: hide splash"));

    auto push = Get<UMengPushPlugin>(*manager, "UMengPushPlugin");
    push->Init();
    push->Enable();
    push->Disable();
    for (const char* call : {"__init", "__enable", "__disable"})
        EXPECT_EQ(JavaCalls(std::string("UMengPushPlugin.") + call), 1) << call;
    // The three operations share one lookup, whichever of them comes first.
    EXPECT_EQ(JavaCalls("findNativeComponent:com.pirn.engine.umeng.UMengPushPlugin"), 1);
}

TEST_F(NativeTest, NetworkMonitorLooksItsObjectUpOnEveryCall) {
    auto network = Get<NativeNetwork>(*manager, "NativeNetwork");
    EXPECT_TRUE(world.log().Contains("Network load"));
    const int type = network->GetNetworkType();
    EXPECT_EQ(network->GetNetworkType(), type);
    // The type depends on the machine, so only its range is checked, and above that two calls in a
    // row agree.
    EXPECT_GE(type, 0);
    EXPECT_LE(type, 3);
    // Two calls, two lookups: unlike the plugins, this component keeps no Java object between
    // calls.
    EXPECT_EQ(JavaCalls("findNativeComponent:Network"), 2);

    // The monitor's report comes back through the listener proxy.
    std::vector<int> states;
    network->RegisterNetworkStateCallback([&](int s) { states.push_back(s); });
    network->StartNetworkMonitor();
    // Checked without waiting, because the first report arrives before StartNetworkMonitor
    // returns.
    EXPECT_EQ(states, std::vector<int>{type});
    EXPECT_EQ(JavaCalls("Network.doNetworkMonitor"), 1);
    EXPECT_EQ(JavaCalls("findNativeComponent:Network"), 3);

    // "Network return" only when the count falls to 0 or below.
    world.log().Clear();
    // Loading left the count at 1, so Use makes it 2. The first UnLoad brings it to 1 and logs
    // nothing; the second reaches 0 and logs.
    network->Use();  // 2
    network->UnLoad();
    EXPECT_FALSE(world.log().Contains("Network return"));
    network->UnLoad();
    EXPECT_TRUE(world.log().Contains("Network return"));
}

TEST_F(NativeTest, DeviceSharesOneJavaObjectAndReportsTheBattery) {
    auto device = Get<NativeDevice>(*manager, "NativeDevice");  // its first Load
    // A second Load must not look the Java object up again, as the count below shows.
    device->Load("");
    EXPECT_EQ(JavaCalls("findNativeComponent:Device"), 1);
    EXPECT_TRUE(device->isInit());

    // A native report reaches every listener.
    std::vector<int> a, b;
    device->RegisterBatteryCallback([&](int level) { a.push_back(level); });
    device->RegisterBatteryCallback([&](int level) { b.push_back(level); });
    // Listeners get only the 57; neither the null first argument nor the 3 is passed on.
    device->OnNativeBatteryCallback(nullptr, 57, 3);
    EXPECT_EQ(a, std::vector<int>{57});
    EXPECT_EQ(b, std::vector<int>{57});

    // The monitor's Java call arrives in C++ through the listener proxy.
    device->StartBatteryMonitor();
    // The first entry is the 57 from above and the second is the monitor's. ASSERT stops the test
    // here, because the next lines index the second entry.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_GE(a[1], 0);
    EXPECT_LE(a[1], 100);
    device->StopBatteryMonitor();
    EXPECT_EQ(JavaCalls("Device.startBatteryMonitor"), 1);
    EXPECT_EQ(JavaCalls("Device.stopBatteryMonitor"), 1);
    const int bars = device->GetSignalStrength();
    // Like the battery level, this depends on the machine, so only the range can be checked.
    EXPECT_GE(bars, 0);
    EXPECT_LE(bars, 4);
}

// A variant whose Java object is missing, or lacks the method, logs and goes on.
struct FakeVariant {
    // Left out, the handle is null, which stands for a component whose Java object was not found.
    ge::java::JavaObject adapter;
    const ge::java::JavaObject& PluginAndroidAdapter() { return adapter; }
};

TEST_F(NativeTest, ComponentsFailSoftWithoutTheirJavaObject) {
    FakeVariant missing;
    CallAdapter(missing, "Fake", "__hideSplash");
    EXPECT_TRUE(world.log().Contains("Fake: no Java object, __hideSplash skipped"));

    // The object exists but has no such method, so the lookup throws. CallAdapter turns the
    // exception into a log line and the caller goes on.
    FakeVariant wrong{ge::java::JavaObject("java.lang.Object")};
    CallAdapter(wrong, "Fake", "__openEmail", std::string("mailto:a@b.cd"));
    EXPECT_TRUE(world.log().Contains("Fake: __openEmail failed: java.lang.NoSuchMethodError"));

    // An unknown name gives null and not an exception, which is how a component comes to have no
    // Java object.
    EXPECT_TRUE(ge::java::JavaClass("com.pirn.engine.Native")
                    .CallStatic<ge::java::JavaObject>("findNativeComponent", "Nothing")
                    .IsNull());
}

class NativeEmailTest : public NativeTest {
protected:
    NativeEmailTest() {
        // A stand-in opener that writes the arguments it gets, one a line.
        opener_ = world.folder() / "opener.sh";
        args_ = world.folder() / "opener-args.txt";
        // printf writes each argument on its own line, so a split address would show as several
        // lines. The text goes to a .tmp file that is then renamed, so a reader waiting for the
        // final name never sees half of it.
        std::ofstream(opener_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                               << args_.string() << ".tmp'\nmv '" << args_.string() << ".tmp' '"
                               << args_.string() << "'\n";
        std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
        // The property belongs to the JVM, which outlives the test, so the destructor clears it.
        // setProperty returns a String, and the result is part of the lookup, so it has to be
        // named even though it is not used.
        System().CallStatic<std::string>("setProperty", "pirn.email.opener", opener_.string());
    }
    ~NativeEmailTest() override {
        System().CallStatic<std::string>("clearProperty", "pirn.email.opener");
    }

    static ge::java::JavaClass System() { return ge::java::JavaClass("java.lang.System"); }

    // The opener's argument lines, once it has run (empty after 5 s).
    std::vector<std::string> OpenerArgs() const {
        // 500 waits of 10 ms make the 5 s. The opener runs as a process of its own, so its file
        // can appear after OpenEmail has returned.
        for (int i = 0; i < 500 && !std::filesystem::exists(args_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(args_);
        // If the file never came, the first getline fails and the list stays empty, so the
        // comparison fails instead of hanging.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path opener_, args_;
};

TEST_F(NativeEmailTest, OpensAMailtoUriAsOneArgumentWithoutAShell) {
    auto mail = Get<EmailPlugin>(*manager, "EmailPlugin");
    // Shell metacharacters in a valid query would split or background the
    // command if a shell saw them.
    const std::string uri = "mailto:support@raredaros.example?subject=Hi%20there&body=a+b";
    mail->OpenEmail(uri);
    // One element equal to the whole address shows that nothing was split off, expanded or decoded
    // on the way.
    EXPECT_EQ(OpenerArgs(), std::vector<std::string>{uri});
}

TEST_F(NativeEmailTest, RefusesWhatIsNotOnePlainMailtoAddress) {
    auto mail = Get<EmailPlugin>(*manager, "EmailPlugin");
    // Each entry breaks the form in its own way: shell characters, a space, a line break, a second
    // address, an option instead of an address, another scheme, or no text.
    const char* hostile[] = {
        "mailto:a@b.cd;touch /tmp/pwned",
        "mailto:a@b.cd$(id)",
        "mailto:`id`@b.cd",
        "mailto:a@b.cd?subject=hi there",
        "mailto:a@b.cd\nrm -rf ~",
        "mailto:a@b.cd,c@d.ef",
        "--help",
        "https://raredaros.example/",
        "file:///etc/passwd",
        "",
    };
    for (const char* uri : hostile) {
        // Cleared each time, so that the refusal of an earlier entry cannot satisfy the check for
        // this one.
        world.log().Clear();
        mail->OpenEmail(uri);
        EXPECT_TRUE(world.log().Contains("EmailPlugin: refused")) << uri;
    }
    // All ten reach the Java method, so the C++ side passes the text on and does not filter it
    // first.
    EXPECT_EQ(JavaCalls("EmailPlugin.__openEmail"), 10);
    // A file that should not appear cannot be waited for; the pause gives a wrongly started opener
    // time to write it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(args_));
}

}  // namespace
}  // namespace platformtest
