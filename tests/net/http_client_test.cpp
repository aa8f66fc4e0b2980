// The HTTP client against a loopback HTTP server: request building, what
// goes on the wire, delivery on the main thread, failures, downloads, and
// certificate checks.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "net/http/http_client.h"
#include "net/http/url_encoding.h"
#include "support.h"

// The first tests check requests and file names without a network; those on the Http fixture send
// requests through an HttpClient to a server on the loopback address. A handler decides each
// reply, and the server's seen list shows what arrived. Results come back on the main thread, so a
// test starts a request and then steps net until its callback has set something. The fixture also
// binds a callback that gathers ids and responses. A response given to a request's own callback
// returns to the pool afterwards, while one given to the bound callback stays with the fixture.
extern char** environ;

namespace {

using namespace PirnEngine;
using namespace nettest;
namespace fs = std::filesystem;

// Reads in binary mode so that the bytes can be compared exactly. A file that cannot be opened
// gives an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, and the text is on disk for other readers once the stream closes at the
// end of the function. The folder must exist already, since opening a stream does not create it.
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(HttpRequestTest, BuildsAddressAndBodyAndEncodesFieldValues) {
    struct Case {
        const char* name;
        std::function<void(HttpRequest&)> fill;
        std::string url;
        std::string data;
    } cases[] = {
        {"two fields", [](HttpRequest& r) { r.AddField("a", 1).AddField("b", "x"); },
         "http://h/p?a=1&b=x", "?a=1&b=x"},
        {"a value that would add fields or cut the address",
         [](HttpRequest& r) { r.AddField("q", "a b&c=d#\xC3\xA9"); },
         "http://h/p?q=a%20b%26c%3Dd%23%C3%A9", "?q=a%20b%26c%3Dd%23%C3%A9"},
        {"content is the body", [](HttpRequest& r) { r.AddField("a", 1).SetContent("{}"); },
         "http://h/p?a=1", "{}"},
        {"data wins",
         [](HttpRequest& r) {
             r.SetContent("text").SetData({1, 2});
         },
         "http://h/p", std::string("\x01\x02", 2)},
        {"nothing: no bytes", [](HttpRequest&) {}, "http://h/p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = HttpRequest::Get();
        r->SetUrl("http://h/p");
        c.fill(*r);
        EXPECT_EQ(r->GetUrl(), c.url);
        EXPECT_EQ(r->GetUrl(), c.url) << "fields go in once";
        // GetData picks one source: bytes from SetData come before the content, and the content
        // before the fields. Fields serve as the body only when neither is set, with their leading
        // question mark.
        const auto data = r->GetData();
        EXPECT_EQ(std::string(data.begin(), data.end()), c.data);
        HttpRequest::Release(r);
    }
    EXPECT_EQ(PercentEncodeQueryText("?a=1&b=x"), "?a=1&b=x");
    // This encoder takes a whole query, so it leaves ?, = and & alone, which AddField escapes
    // inside a value. A percent sign stays where two hex digits follow, as in %41, and becomes %25
    // otherwise, as in %G.
    EXPECT_EQ(PercentEncodeQueryText("?q=a b#x%41%G"), "?q=a%20b%23x%41%25G");
}

TEST(HttpRequestTest, UrlIsRequiredAndTheTimeOutSurvivesThePool) {
    auto r = HttpRequest::Get();
    try {
        r->SetUrl("");
        ADD_FAILURE();
    } catch (const ge::ArgumentNullException& e) {
        EXPECT_STREQ(e.what(), "url is null!");
    }
    r->SetTimeOut(5000).SetUrl("http://h/").AddField("a", 1);
    // The address is noted before the release, to show below that the pool hands out the same
    // object.
    HttpRequest* raw = r.get();
    HttpRequest::Release(r);
    auto again = HttpRequest::Get();
    EXPECT_EQ(again.get(), raw);
    // Going back to the pool clears the address and the fields but not the time-out. Code that
    // takes a pooled request and needs a certain time-out has to set it, or it may get 5000 from
    // an earlier use.
    EXPECT_EQ(again->GetTimeOut(), 5000);
    EXPECT_EQ(again->GetUrl(), "");
    HttpRequest::Release(again);
}

// The name is what follows the last slash or backslash, without query, fragment and control
// characters. If that leaves nothing or a step to the parent folder, the name becomes download, so
// the result can be joined to a folder without leaving it.
TEST(HttpClientTest, SafeFileNamesAreOnePathComponent) {
    struct Case {
        std::string name, safe;
    } cases[] = {
        {"http://h/files/level.bin", "level.bin"},
        {"http://h/files/level.bin?v=2#top", "level.bin"},
        {"http://h/a/..", "download"},
        {"http://h/a/", "download"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"../../etc/passwd", "passwd"},
        {std::string("bad\x01name\x7f"), "badname"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::SafeFileName(c.name), c.safe) << c.name;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        client = net.Add<HttpClient>("http");
        // This callback also runs for requests that have a callback of their own, and then gets -1
        // and a null response.
        client->BindResponseCallback([this](int id, const std::shared_ptr<HttpResponse>& r) {
            bound.emplace_back(id, r);
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
        });
    }
    void TearDown() override {
        // The responses were handed over for keeping, so tests can read them after stepping, and
        // they are given back to the pool here.
        for (auto& [id, r] : bound)
            HttpResponse::Release(r);
    }

    NetWorld net;
    HttpClient* client = nullptr;
    // Set while the fixture is built, on the thread that runs the test and steps net; the
    // callbacks compare their own thread with it.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, std::shared_ptr<HttpResponse>>> bound;
};

TEST_F(Http, RequestsGoOnTheWireAsBuilt) {
    HttpServer server([](const HttpServer::Seen&) { return HttpServer::Reply{}; });
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string method, target, contentType, body;
    } cases[] = {
        {"GET with content",
         [&] {
             auto r = HttpRequest::Get();
             r->SetUrl(server.url("/p")).SetContent("?a=1");
             client->HttpGet(1, r);
         },
         "GET", "/p?a=1", "application/x-www-form-urlencoded", ""},
        {"GET content is encoded as query text",
         [&] {
             auto r = HttpRequest::Get();
             r->SetUrl(server.url("/p")).SetContent("?q=a b#x");
             client->HttpGet(1, r);
         },
         "GET", "/p?q=a%20b%23x", "application/x-www-form-urlencoded", ""},
        {"GET of a built request with a callback",
         [&] {
             auto r = HttpRequest::Get();
             r->SetUrl(server.url("/g")).SetContent("?x=1").SetTimeOut(3000);
             client->HttpGet(r, HttpCallback([](HttpResponse&) {}));
         },
         "GET", "/g?x=1", "application/x-www-form-urlencoded", ""},
        {"GET with a content type",
         [&] { client->HttpGet(server.url("/t"), HttpCallback([](HttpResponse&) {}), "text/xml"); },
         "GET", "/t", "text/xml", ""},
        {"POST of fields",
         [&] {
             auto r = HttpRequest::Get();
             r->SetUrl(server.url("/p")).AddField("a", 1).AddField("b", "x");
             client->HttpPost(1, r);
         },
         "POST", "/p?a=1&b=x", "application/json; charset=UTF-8", "?a=1&b=x"},
        {"POST of nothing",
         [&] {
             auto r = HttpRequest::Get();
             r->SetUrl(server.url("/e"));
             client->HttpPost(r, HttpCallback([](HttpResponse&) {}));
         },
         "POST", "/e", "application/json; charset=UTF-8", ""},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        // Waiting for each request before the next one is sent makes the last entry of seen the
        // one that belongs to this case.
        ASSERT_TRUE(server.WaitSeen(++count));
        const auto s = server.seen().back();
        EXPECT_EQ(s.method, c.method);
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.headers.at("content-type"), c.contentType);
        EXPECT_EQ(s.headers.at("connection"), "close");
        EXPECT_EQ(s.body, c.body);
        // A POST without a body still states its length, as 0.
        if (c.method == "POST")
            EXPECT_EQ(s.headers.at("content-length"), std::to_string(c.body.size()));
    }
    // All six requests report to the bound callback, those with their own callback too, so this
    // lets each one finish before the server goes out of scope.
    net.StepUntil([&] { return bound.size() >= 6; });
}

TEST_F(Http, ResultsArriveOnTheMainThread) {
    HttpServer server([](const HttpServer::Seen& s) {
        HttpServer::Reply r;
        r.body = "body of " + s.target;
        return r;
    });
    HttpResponse* kept = nullptr;
    std::string text;
    client->HttpGet(server.url("/cb"), HttpCallback([&](HttpResponse& r) {
                        EXPECT_EQ(std::this_thread::get_id(), mainThread);
                        EXPECT_FALSE(r.error());
                        text = r.text().value_or("?");
                        // The address is kept only to look at the pooled object afterwards. A
                        // callback that needs the contents later has to copy them, as text does
                        // here.
                        kept = &r;
                    }));
    ASSERT_TRUE(net.StepUntil([&] { return !text.empty(); }));
    EXPECT_EQ(text, "body of /cb");
    // Back in the pool as soon as the callback returned.
    EXPECT_TRUE(kept->body().empty());
    ASSERT_EQ(bound.size(), 1u);
    // A request with its own callback has no id to report, and its response is not handed out a
    // second time.
    EXPECT_EQ(bound[0].first, -1);
    EXPECT_EQ(bound[0].second, nullptr);

    client->HttpGet(server.url("/id"), 300);
    ASSERT_TRUE(net.StepUntil([&] { return bound.size() == 2; }));
    // The request was sent with 300 and is reported as 301: the bound callback gets the id plus
    // one, so receivers must match on that number.
    EXPECT_EQ(bound[1].first, 301);
    ASSERT_TRUE(bound[1].second);
    EXPECT_EQ(bound[1].second->text().value_or("?"), "body of /id");
}

TEST_F(Http, AnswersCarryTheirStatusAndHeaderLines) {
    HttpServer server([](const HttpServer::Seen& s) {
        HttpServer::Reply r;
        r.headers = {"Date: Sun, 27 Dec 2026 01:02:03 GMT", "X-Empty:", "X-Spaced:   a b  "};
        if (s.target == "/missing") {
            r.status = 404;
            r.reason = "Not Found";
        }
        return r;
    });
    for (const char* target : {"/ok", "/missing"}) {
        SCOPED_TRACE(target);
        // A cleared response has status 0, so -1 can only mean that the callback has not run yet.
        long status = -1;
        std::optional<std::string> date, dateLower, empty, spaced, none;
        size_t count = 0;
        client->HttpGet(server.url(target), HttpCallback([&](HttpResponse& r) {
                            status = r.status();
                            date = r.GetHeader("Date");
                            dateLower = r.GetHeader("date");
                            empty = r.GetHeader("X-Empty");
                            spaced = r.GetHeader("x-spaced");
                            none = r.GetHeader("X-None");
                            count = r.headers().size();
                        }));
        ASSERT_TRUE(net.StepUntil([&] { return status != -1; }));
        EXPECT_EQ(status, std::string(target) == "/ok" ? 200 : 404);
        EXPECT_EQ(date, "Sun, 27 Dec 2026 01:02:03 GMT");
        EXPECT_EQ(dateLower, date);
        // A header line without a value gives an empty string, while a header that was not sent
        // gives no value at all. Spaces around a value are dropped, those inside it stay.
        EXPECT_EQ(empty, "");
        EXPECT_EQ(spaced, "a b");
        EXPECT_FALSE(none);
        EXPECT_EQ(count, 6u);  // Content-Type, Content-Length, the three, Connection
    }
    // A pooled response forgets the last answer.
    auto again = HttpResponse::Get();
    EXPECT_EQ(again->status(), 0);
    EXPECT_TRUE(again->headers().empty());
    HttpResponse::Release(again);
}

TEST_F(Http, FailuresAreDeliveredWithTheirErrorText) {
    HttpServer server([](const HttpServer::Seen& s) {
        HttpServer::Reply r;
        if (s.target == "/missing") {
            r.status = 404;
            r.reason = "Not Found";
            r.body = "no such page";
        } else if (s.target == "/slow") {
            r.delay = 3000ms;
        }
        return r;
    });
    // The expected errors are fragments. Some lack their first letter, as in onnect, so that they
    // match with a capital or a small one.
    struct Case {
        const char* name;
        std::string url;
        int timeOut;
        std::string error;
        std::string body;
    } cases[] = {
        {"an error status keeps its body", server.url("/missing"), 15000,
         "The remote server returned an error: (404) Not Found.", "no such page"},
        {"a time-out", server.url("/slow"), 200, "timed out", ""},
        {"no address", "", 15000, "url is wrong or null!", ""},
        {"not an http address", "file:///etc/passwd", 15000, "rotocol", ""},
        {"nobody there", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 15000, "onnect",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> error;
        std::string body;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        auto r = HttpRequest::Get();
        // SetUrl throws on an empty address, so for that case it is left unset and the client
        // itself has to report the error.
        if (!c.url.empty())
            r->SetUrl(c.url);
        r->SetTimeOut(c.timeOut);
        client->HttpPost(r, HttpCallback([&](HttpResponse& response) {
                             error = response.error();
                             body.assign(response.body().begin(), response.body().end());
                             done = true;
                         }));
        ASSERT_TRUE(net.StepUntil([&] { return done; }, 5000));
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        EXPECT_EQ(body, c.body);
        // The slow reply takes 3000 ms, so finishing within 2500 shows that the 200 ms time-out
        // ended the wait and not the answer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    }
    EXPECT_EQ(server.seen().size(), 2u) << "only the two good addresses made a request";
}

// A response back in the pool keeps the room of an ordinary body for the
// next use, and gives back the memory of a large one.
TEST_F(Http, APooledResponseGivesBackTheMemoryOfALargeBody) {
    HttpServer server([](const HttpServer::Seen& s) {
        HttpServer::Reply r;
        // The target tells the size: /65536 gives a body of 65536 bytes.
        r.body = std::string(std::stoul(s.target.substr(1)), 'b');
        return r;
    });
    struct Case {
        size_t bytes;
        bool roomKept;
    };
    // The sizes are 65536 and 3145728 bytes, one on each side of the limit up to which a pooled
    // response keeps its memory.
    for (const Case& c : {Case{64 << 10, true}, Case{3 << 20, false}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
        HttpResponse* kept = nullptr;
        size_t received = 0;
        client->HttpGet(server.url("/" + std::to_string(c.bytes)),
                        HttpCallback([&](HttpResponse& r) {
                            received = r.body().size();
                            (void)r.text();
                            (void)r.data();
                            kept = &r;
                        }));
        ASSERT_TRUE(net.StepUntil([&] { return kept != nullptr; }));
        EXPECT_EQ(received, c.bytes);
        // The pool holds it now and nothing has taken it out again.
        EXPECT_TRUE(kept->body().empty());
        // Both bodies are empty by now, so only the capacity tells them apart: clearing a vector
        // does not free its memory by itself.
        if (c.roomKept)
            EXPECT_GE(kept->body().capacity(), c.bytes);
        else
            EXPECT_LE(kept->body().capacity(), HttpResponse::kKeptBodyCapacity);
    }
}

TEST_F(Http, OneHostGetsAtMostTheConnectionLimit) {
    // The handler runs for several connections at once, so these counters are atomic. The plain
    // done below is changed by callbacks on the main thread.
    std::atomic<int> active{0}, most{0};
    HttpServer server([&](const HttpServer::Seen&) {
        const int now = ++active;
        int seen = most.load();
        // Raises most to now unless another thread has already stored as much. A failed exchange
        // loads the current value into seen: with now = 2 and seen = 1, finding 2 there ends the
        // loop.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds the connection open long enough for requests to overlap. Six requests, two at a
        // time, take three rounds or about 450 ms.
        std::this_thread::sleep_for(150ms);
        --active;
        return HttpServer::Reply{};
    });
    const long before = HttpClient::DefaultConnectionLimit;
    HttpClient::DefaultConnectionLimit = 2;
    int done = 0;
    for (int i = 0; i < 6; ++i)
        client->HttpGet(server.url("/" + std::to_string(i)), HttpCallback([&](HttpResponse& r) {
                            EXPECT_FALSE(r.error());
                            ++done;
                        }));
    ASSERT_TRUE(net.StepUntil([&] { return done == 6; }, 5000));
    // An exact 2 shows both that the limit holds and that requests to one host do run side by
    // side.
    EXPECT_EQ(most.load(), 2);
    // The limit is a static member shared by all clients, so the earlier value is put back for the
    // tests that follow.
    HttpClient::DefaultConnectionLimit = before;
}

TEST_F(Http, DownloadsReplaceTheFileOnlyWhenTheyComplete) {
    const std::string content(5000, 'n');
    HttpServer server([&](const HttpServer::Seen& s) {
        HttpServer::Reply r;
        r.body = content;
        // Without a Content-Length the client cannot know the full size in advance, which is why
        // that case expects no progress.
        r.contentLength = s.target != "/stream/file.bin";
        if (s.target == "/gone/file.bin") {
            r.status = 500;
            r.reason = "Internal Server Error";
        }
        return r;
    });
    ge::testing::TempFolder folder;
    const fs::path saved = folder.path() / "out" / "file.bin";
    struct Case {
        const char* name;
        std::string path;
        bool succeeds;
        bool progress;
    } cases[] = {
        {"over a longer old file", "/sized/file.bin", true, true},
        {"without Content-Length", "/stream/file.bin", true, false},
        {"a failed download leaves the old file", "/gone/file.bin", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(saved.parent_path());
        // The old file has 9000 bytes and the new content 5000, so writing over it in place
        // without cutting it would leave 4000 old bytes at the end.
        Spit(saved, std::string(9000, 'o'));
        // Progress calls are not held to the main thread as the final callback is, so the list
        // they fill is guarded by a lock.
        std::mutex m;
        std::vector<float> progress;
        // The outer optional tells whether the callback has run, the inner one holds the saved
        // path or is empty after a failure.
        std::optional<std::optional<std::string>> result;
        client->HttpDownload(server.url(c.path), (folder.path() / "out").string(),
                             DownloadProgress([&](float p) {
                                 std::lock_guard lock(m);
                                 progress.push_back(p);
                             }),
                             DownloadDone([&](const std::optional<std::string>& path) {
                                 EXPECT_EQ(std::this_thread::get_id(), mainThread);
                                 result = path;
                             }));
        ASSERT_TRUE(net.StepUntil([&] { return result.has_value(); }, 5000));
        if (c.succeeds) {
            ASSERT_TRUE(*result);
            EXPECT_EQ(fs::path(**result), saved);
            EXPECT_EQ(Slurp(saved), content) << "no tail of the old file";
        } else {
            EXPECT_FALSE(*result);
            // The error page must not reach the target either: all 9000 old bytes are still there.
            EXPECT_EQ(Slurp(saved), std::string(9000, 'o'));
            EXPECT_TRUE(net.log().Contains("(500) Internal Server Error"));
        }
        std::lock_guard lock(m);
        EXPECT_EQ(!progress.empty(), c.progress);
        if (c.progress)
            EXPECT_FLOAT_EQ(progress.back(), 1.0f);
        // No temporary file is left behind.
        int files = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(saved.parent_path()))
            ++files;
        EXPECT_EQ(files, 1);
    }
}

TEST_F(Http, ADownloadNamedByItsAddressStaysInItsFolder) {
    HttpServer server([](const HttpServer::Seen&) {
        HttpServer::Reply r;
        r.body = "x";
        return r;
    });
    ge::testing::TempFolder folder;
    std::optional<std::optional<std::string>> result;
    // The last part of this address is .., which as a file name would mean the parent folder. The
    // folder named in does not exist yet, so the download has to create it.
    client->HttpDownload(server.url("/a/.."), (folder.path() / "in").string(), nullptr,
                         DownloadDone([&](const std::optional<std::string>& p) { result = p; }));
    ASSERT_TRUE(net.StepUntil([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(*result);
    EXPECT_EQ(fs::path(**result), folder.path() / "in" / "download");
}

// A self-signed certificate must be refused: verification is on.
TEST_F(Http, HttpsRefusesACertificateItCannotVerify) {
    ge::testing::TempFolder folder;
    const fs::path cert = folder.path() / "cert.pem", key = folder.path() / "key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    // The certificate is made on the spot by an outside tool, so a machine without it skips the
    // test instead of failing.
    if (std::system(make.c_str()) != 0 || !fs::exists(cert))
        GTEST_SKIP() << "openssl could not make a local certificate; HTTPS not tried";
    const int port = ClosedPort();
    const fs::path script = folder.path() / "serve.py";
    Spit(script,
         "import http.server, ssl, sys\n"
         "s = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), "
         "http.server.SimpleHTTPRequestHandler)\n"
         "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
         "c.load_cert_chain(sys.argv[2], sys.argv[3])\n"
         "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
         "s.serve_forever()\n");
    const std::string portText = std::to_string(port);
    std::vector<std::string> args = {"python3", script.string(), portText, cert.string(),
                                     key.string()};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // array has to end with a null pointer, as that marks its end for the new program.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
        GTEST_SKIP() << "python3 is not available; HTTPS not tried";
    // Stops the server however the test is left, a failed ASSERT included, and waits for it so
    // that no dead process remains. It is declared after folder and so destroyed before it, which
    // keeps the certificate and script in place until the server has ended.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{pid};
    // The server needs a moment to listen: a refused connect is tried again.
    std::optional<std::string> error;
    // Up to 50 tries with 100 ms between them give the server at least 5 seconds to start.
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool done = false;
        error.reset();
        client->HttpGet("https://127.0.0.1:" + portText + "/", HttpCallback([&](HttpResponse& r) {
                            error = r.error();
                            done = true;
                        }));
        ASSERT_TRUE(net.StepUntil([&] { return done; }, 5000));
        // Only a failed connect is worth another try. A request without an error also ends the
        // loop, so that an accepted certificate fails the check below.
        if (!error || error->find("onnect") == std::string::npos)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(error) << "a self-signed certificate was accepted";
    // The text must mention the certificate, since a time-out or a dropped connection would also
    // count as an error and prove nothing about verification.
    EXPECT_NE(error->find("certificate"), std::string::npos) << *error;
}

}  // namespace
