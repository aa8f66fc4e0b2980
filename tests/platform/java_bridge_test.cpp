// The engine's Java bridge against the real JVM: signatures, calls of every
// result kind, errors naming the place, proxies and foreign threads.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "gameengine/java/java_bridge.h"

namespace {

using ge::java::JavaClass;
using ge::java::JavaException;
using ge::java::JavaObject;
using ge::java::JavaProxy;
using ge::java::Signature;

// The first template argument is the result and the rest are the parameters, while JNI writes the
// result last: Signature<void, double, int> gives (DI)V. Text types of C++, a char array included,
// all become java.lang.String.
TEST(JavaSignature, DerivedFromCppTypes) {
    struct Case {
        std::string_view got;
        std::string_view want;
    };
    const Case cases[] = {
        {Signature<void>::value, "()V"},
        {Signature<int, int>::value, "(I)I"},
        {Signature<bool, bool>::value, "(Z)Z"},
        {Signature<double, double, double>::value, "(DD)D"},
        {Signature<std::string, const char*>::value, "(Ljava/lang/String;)Ljava/lang/String;"},
        {Signature<void, std::string_view, int, double>::value, "(Ljava/lang/String;ID)V"},
        {Signature<void, const std::string&, bool>::value, "(Ljava/lang/String;Z)V"},
        // The analytics' longest call: __pay(double, String, int, double, int).
        {Signature<void, double, std::string, int, double, int>::value,
         "(DLjava/lang/String;IDI)V"},
        {Signature<void, char[4]>::value, "(Ljava/lang/String;)V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    // Shows that the signature is a compile-time constant, which the comparisons above would not
    // reveal.
    static_assert(Signature<void, double, int>::value == "(DI)V");
}

TEST(JavaBridge, StaticCallsOfEveryResultKind) {
    JavaClass integer("java.lang.Integer");
    // JNI looks a method up by its exact signature, result included, so the template argument is
    // part of the lookup: <int> with one string asks for (Ljava/lang/String;)I.
    EXPECT_EQ(integer.CallStatic<int>("parseInt", "-42"), -42);
    EXPECT_EQ(integer.CallStatic<std::string>("toHexString", 255), "ff");
    EXPECT_EQ(integer.GetStatic<int>("MAX_VALUE"), 2147483647);
    JavaClass math("java.lang.Math");
    EXPECT_DOUBLE_EQ(math.CallStatic<double>("max", 1.5, 2.5), 2.5);
    EXPECT_DOUBLE_EQ(math.GetStatic<double>("PI"), 3.141592653589793);
    EXPECT_TRUE(JavaClass("java.lang.Boolean").CallStatic<bool>("parseBoolean", "TRUE"));
    // Without a template argument the call asks for a void method.
    JavaClass("java.lang.System").CallStatic("gc");

    // An object result of a declared type other than Object, and a field of one.
    JavaObject stream = JavaClass("java.util.stream.IntStream").CallStatic<JavaObject>("of", 7);
    ASSERT_TRUE(stream);
    // The C++ side asks only for some JavaObject, so the type has to come from the Java method's
    // declaration. It is the interface, not the class that implements it, because later calls use
    // it in their signatures.
    EXPECT_EQ(stream.declaredType(), "java.util.stream.IntStream");
    JavaObject out = JavaClass("java.lang.System").GetStatic<JavaObject>("out");
    EXPECT_EQ(out.declaredType(), "java.io.PrintStream");
    // Holds on Unix-like systems, where the separator is a slash.
    EXPECT_EQ(JavaClass("java.io.File").GetStatic<std::string>("separator"), "/");
}

TEST(JavaBridge, ObjectHandlesConstructCallAndRelease) {
    // The text is UTF-8 with a two-byte letter, so a bridge that copied bytes as characters would
    // fail the comparison below.
    JavaObject builder("java.lang.StringBuilder", "h\xC3\xA9llo ");
    EXPECT_EQ(builder.className(), "java.lang.StringBuilder");
    JavaObject same = builder.Call<JavaObject>("append", "\xF0\x9F\x98\x80");  // U+1F600
    // append returns the builder itself: this is a second handle to one Java object, and Is
    // compares the objects, not the handles.
    EXPECT_TRUE(same.Is(builder));
    builder.Call<JavaObject>("append", 3);
    builder.Call<JavaObject>("append", true);
    // The expected text is split in two because a hex escape takes all hex digits that follow: the
    // 3 would become part of \x80.
    EXPECT_EQ(builder.Call<std::string>("toString"),
              "h\xC3\xA9llo \xF0\x9F\x98\x80"
              "3true");
    // "héllo " gives 6 units, the emoji 2, "3" 1 and "true" 4, which makes 13.
    EXPECT_EQ(builder.Call<int>("length"), 13);  // UTF-16 units: the emoji is two
    // Invalid UTF-8 arrives as U+FFFD rather than corrupting the Java string.
    EXPECT_EQ(JavaObject("java.lang.String",
                         "a\xFF"
                         "b")
                  .Call<std::string>("toString"),
              "a\xEF\xBF\xBD"
              "b");

    JavaObject copy = builder;
    // Gives up this handle's share only, and the handle then reads as null.
    builder.Release();
    EXPECT_TRUE(builder.IsNull());
    EXPECT_EQ(copy.Call<int>("length"), 13);  // the copy's share keeps the object
    // Using a null handle is the engine's own error and not a JavaException, since there is no
    // Java object to call.
    EXPECT_THROW(builder.Call<int>("length"), ge::NullReferenceException);
}

// A failure on the Java side arrives as one error naming where it happened,
// and leaves nothing pending: the next call works.
TEST(JavaBridge, JavaFailuresNameClassMethodAndSignature) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass;
        const char* javaClass;
        const char* member;
        const char* signature;
    };
    // In the "missing method" case the arguments 1.0 and 2 give (DI)D, and Math has no such max:
    // nothing is widened to fit an overload. With an object result that is not found, the return
    // type stays unknown, so the signature ends in "L?;".
    const Case cases[] = {
        {"exception thrown by the method",
         [] { JavaClass("java.lang.Integer").CallStatic<int>("parseInt", "forty"); },
         "java.lang.NumberFormatException", "java.lang.Integer", "parseInt",
         "(Ljava/lang/String;)I"},
        {"missing method", [] { JavaClass("java.lang.Math").CallStatic<double>("max", 1.0, 2); },
         "java.lang.NoSuchMethodError", "java.lang.Math", "max", "(DI)D"},
        {"missing method with an object result",
         [] { JavaClass("java.lang.System").CallStatic<JavaObject>("nothingHere", "x"); },
         "java.lang.NoSuchMethodException", "java.lang.System", "nothingHere",
         "(Ljava/lang/String;)L?;"},
        {"instance method throwing",
         [] { JavaObject("java.util.ArrayList").Call<JavaObject>("get", 3); },
         "java.lang.IndexOutOfBoundsException", "java.util.ArrayList", "get",
         "(I)Ljava/lang/Object;"},
        {"missing field", [] { JavaClass("java.lang.Integer").GetStatic<int>("NOPE"); },
         "java.lang.NoSuchFieldError", "java.lang.Integer", "NOPE", "I"},
        {"missing class", [] { JavaClass("com.pirn.engine.NoSuchThing"); },
         "java.lang.NoClassDefFoundError", "com.pirn.engine.NoSuchThing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const JavaException& e) {
            // The parts are compared one by one, so callers can tell errors apart without parsing
            // the text.
            EXPECT_EQ(e.exceptionClass(), c.exceptionClass);
            EXPECT_EQ(e.javaClass(), c.javaClass);
            EXPECT_EQ(e.member(), c.member);
            EXPECT_EQ(e.signature(), c.signature);
            const std::string text = e.what();
            EXPECT_NE(text.find(c.exceptionClass), std::string::npos) << text;
            // The text joins class, member and signature, as in
            // java.lang.Integer.parseInt(Ljava/lang/String;)I. For a missing class the last two
            // are empty, which leaves the class name and the dot.
            EXPECT_NE(text.find(std::string(c.javaClass) + "." + c.member + c.signature),
                      std::string::npos)
                << text;
        }
        // A Java exception left pending would spoil later calls on the same thread, so this runs
        // after each case rather than once at the end.
        EXPECT_EQ(JavaClass("java.lang.Integer").CallStatic<int>("parseInt", "1"), 1);
    }
}

TEST(JavaProxy, JavaCallsReachTheCppMethodOfTheSameName) {
    JavaProxy add("java.util.function.IntBinaryOperator");
    std::vector<std::pair<int, int>> seen;
    // The proxy takes parameter and result types from the lambda, which therefore has to match the
    // Java method's (int, int) to int.
    add.On("applyAsInt", [&](int a, int b) {
        seen.emplace_back(a, b);
        return a + b;
    });
    JavaObject numbers =
        JavaClass("java.util.stream.IntStream").CallStatic<JavaObject>("range", 1, 5);
    // range(1, 5) excludes 5, so the steps are 0+1=1, 1+2=3, 3+3=6 and 6+4=10. The pairs recorded
    // below show the same steps.
    EXPECT_EQ(numbers.Call<int>("reduce", 0, add), 10);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 3}, {6, 4}}));

    // Strings both ways, through a proxy handed to Java as its interface.
    JavaProxy upper("java.util.function.Function");
    upper.On("apply", [](std::string s) { return "<" + s + ">"; });
    // Optional.of takes an Object, while this handle is declared as String. As changes the
    // declared type, without which the lookup would ask for a method taking a String and find
    // none.
    JavaObject optional =
        JavaClass("java.util.Optional")
            .CallStatic<JavaObject>(
                "of", JavaObject("java.lang.String", "\xE4\xB8\xAD").As("java.lang.Object"));
    // The proxy goes into the signature as its interface, which is what map expects.
    JavaObject mapped = optional.Call<JavaObject>("map", upper);
    // get is declared to return Object, so the text is fetched through toString, which on a Java
    // String gives the string itself.
    EXPECT_EQ(mapped.Call<JavaObject>("get").Call<std::string>("toString"), "<\xE4\xB8\xAD>");
    EXPECT_FALSE(upper.object().Call<std::string>("toString").empty());  // answered in Java
}

TEST(JavaProxy, CppErrorsAndUnboundMethodsFailTheJavaCaller) {
    JavaProxy failing("java.util.function.IntBinaryOperator");
    // The error crosses twice: the C++ exception becomes a Java RuntimeException inside reduce,
    // then comes back to C++ as a JavaException. The message survives both steps.
    failing.On("applyAsInt",
               [](int, int) -> int { throw ge::InvalidOperationException("no sums"); });
    JavaObject numbers =
        JavaClass("java.util.stream.IntStream").CallStatic<JavaObject>("range", 1, 3);
    try {
        numbers.Call<int>("reduce", 0, failing);
        ADD_FAILURE() << "no error";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.exceptionClass(), "java.lang.RuntimeException");
        EXPECT_NE(e.javaMessage().find("no sums"), std::string::npos);
        // The place named is the call C++ made, not the proxy method in which the error began.
        EXPECT_EQ(e.member(), "reduce");
        EXPECT_EQ(e.signature(), "(ILjava/util/function/IntBinaryOperator;)I");
    }

    JavaProxy unbound("java.util.function.IntBinaryOperator");
    // A Java stream can be used only once and the failed reduce used up the last one. Reusing it
    // would also throw, and the check below would pass for the wrong reason.
    numbers = JavaClass("java.util.stream.IntStream").CallStatic<JavaObject>("range", 1, 3);
    EXPECT_THROW(numbers.Call<int>("reduce", 0, unbound), JavaException);

    // A Java object that outlives its C++ proxy throws instead of calling a dead object.
    JavaObject orphan;
    {
        // The proxy ends with this block, while orphan keeps its Java object alive.
        JavaProxy gone("java.util.function.IntBinaryOperator");
        gone.On("applyAsInt", [](int a, int) { return a; });
        orphan = gone.object();
    }
    try {
        orphan.Call<int>("applyAsInt", 1, 2);
        ADD_FAILURE() << "no error";
    } catch (const JavaException& e) {
        // A different class from the RuntimeException of a throwing callback, so a dead proxy can
        // be told from a failing one.
        EXPECT_EQ(e.exceptionClass(), "java.lang.IllegalStateException");
    }
}

TEST(JavaBridge, ForeignThreadIsAttachedAndDetached) {
    JavaClass thread("java.lang.Thread");
    // A baseline, since the JVM may already have other threads in this group.
    const int before = thread.CallStatic<int>("activeCount");
    std::string name;
    int during = 0;
    std::thread worker([&] {
        // The worker attaches nothing itself: the bridge does it on the thread's first Java call.
        name = JavaClass("java.lang.Thread")
                   .CallStatic<JavaObject>("currentThread")
                   .Call<std::string>("getName");
        during = JavaClass("java.lang.Thread").CallStatic<int>("activeCount");
        // The program's own classes are found from a foreign thread too.
        JavaClass("com.pirn.engine.Native").CallStatic<int>("callCount", "none");
    });
    worker.join();
    // rfind from position 0 is a test for the prefix; the rest of the name is left open.
    EXPECT_EQ(name.rfind("ge-native-", 0), 0u) << name;
    // Exactly one more: later calls on the same thread use the attachment it already has.
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(thread.CallStatic<int>("activeCount"), before);  // detached at thread exit

    const ge::java::VmStats stats = ge::java::Vm::stats();
    EXPECT_TRUE(stats.started);
    // Printed and not checked, because time and memory depend on the machine.
    std::printf("[ jvm      ] started in %.0f ms, %ld KiB more resident\n",
                stats.startSeconds * 1000, stats.residentAfterKiB - stats.residentBeforeKiB);
}

}  // namespace
