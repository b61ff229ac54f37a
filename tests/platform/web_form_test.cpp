/*
 * Checks the encoding of web form fields and the POST request that sends them, against a small
 * local form server. A request is started by its constructor and then polled until it is done,
 * after which its result holds success, HTTP status and error text. The server records the bodies,
 * content types and GET requests it receives, so the tests can compare both ends of the exchange.
 */
#include "platform/web/web_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/form_server.h"

namespace tidewind::platform {
namespace {

// Polls every 2 ms and gives up after 10 seconds, so a stuck transfer fails the test instead of
// hanging it. The check is an EXPECT because gtest's ASSERT macros return without a value and
// cannot be used in a function that returns one.
WebFormResult PostAndWait(const std::string& url, const WebForm& form) {
    WebFormRequest request(url, form);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.Poll() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(request.IsDone());
    return request.Result();
}

TEST(WebFormEncode, KeysInOrderAndEveryReservedByteEscaped) {
    struct Case {
        std::string value, encoded;
    } cases[] = {
        {"plain", "plain"},
        {"a b", "a+b"},
        {"a&b=c+d", "a%26b%3Dc%2Bd"},
        {"100%", "100%25"},
        {"line\nbreak", "line%0Abreak"},
        {"\xC3\xBC\xE2\x82\xAC", "%C3%BC%E2%82%AC"},  // ü€ as their UTF-8 bytes
        {"a.b-c_d*e~f", "a.b-c_d*e%7Ef"},
        {"", ""},
    };
    // A space becomes a plus sign, so a real plus must be escaped as %2B. Text outside ASCII is
    // escaped byte by byte: the two characters of the UTF-8 case take five escapes.
    for (const auto& c : cases) EXPECT_EQ(WebForm::EncodeComponent(c.value), c.encoded) << c.value;

    WebForm form;
    form.AddField("entry.2", "second & last");
    form.AddField("entry.1", "x=y");
    form.AddField("entry.3", "");
    // Fields go out in the order they were added, not sorted by key, and an empty value still
    // sends its name and equals sign.
    EXPECT_EQ(form.Encode(), "entry.2=second+%26+last&entry.1=x%3Dy&entry.3=");
}

TEST(WebFormRequest, OnlyWebAddressesAreContacted) {
    // An address needs the http or https scheme, a host after it and no space. The scheme is
    // matched without regard to case, as the accepted list below shows.
    for (const char* url : {"", "file:///etc/passwd", "ftp://host/x", "javascript:alert(1)", "http://",
                            "https://host/a b", "gopher://x"})
        EXPECT_FALSE(WebFormRequest::IsPostableUrl(url)) << url;
    for (const char* url : {"http://127.0.0.1:80/form", "https://forms.example/x?y=1", "HTTPS://Host/p"})
        EXPECT_TRUE(WebFormRequest::IsPostableUrl(url)) << url;

    WebForm form;
    form.AddField("k", "v");
    WebFormRequest request("file:///etc/passwd", form);
    // No Poll is needed: a refused address leaves the request finished when the constructor
    // returns.
    EXPECT_TRUE(request.IsDone()) << "refused at once, nothing is opened";
    EXPECT_FALSE(request.Result().Success);
    EXPECT_FALSE(request.Result().Error.empty());
}

TEST(WebFormRequest, SuccessOnlyOnA2xxAnswer) {
    test::FormServer server;
    WebForm form;
    form.AddField("entry.1", "hello world");
    auto ok = PostAndWait(server.Url(), form);
    EXPECT_TRUE(ok.Success);
    EXPECT_EQ(ok.Status, 200);
    // An ASSERT, because the next lines index the first entry and would read past the end of an
    // empty list.
    ASSERT_EQ(server.Bodies().size(), 1u);
    EXPECT_EQ(server.Bodies()[0], "entry.1=hello+world");
    EXPECT_EQ(server.ContentTypes()[0], "application/x-www-form-urlencoded");

    // An HTTP answer outside 2xx is a failure that still carries its status, and the error text
    // must contain that number.
    for (int status : {404, 500, 302 /* a redirect without a target */}) {
        server.SetStatus(status);
        auto failed = PostAndWait(server.Url(), form);
        EXPECT_FALSE(failed.Success) << status;
        EXPECT_EQ(failed.Status, status);
        EXPECT_NE(failed.Error.find(std::to_string(status)), std::string::npos) << failed.Error;
    }
}

TEST(WebFormRequest, AMovedFormGetsThePostNotABareGet) {
    test::FormServer server;
    WebForm form;
    form.AddField("entry.1", "five stars");
    // Clients commonly turn a POST into a GET on 301 and 302, while 307 and 308 require the method
    // to be kept. The form's data would be lost in a GET, so all four must repeat the POST with
    // its body.
    for (int status : {301, 302, 307, 308}) {
        auto result = PostAndWait(server.MovedUrl(status), form);
        EXPECT_TRUE(result.Success) << status << ": " << result.Error;
    }
    EXPECT_EQ(server.Gets(), 0) << "a redirect was followed without the answer";
    // The server is shared by the loop, so its list holds one body for each of the four redirects
    // and no extra copies.
    EXPECT_EQ(server.Bodies(), std::vector<std::string>(4, "entry.1=five+stars"));
}

TEST(WebFormRequest, AServerThatIsNotThereFailsWithTheTransfersError) {
    std::string url;
    {
        // The server lives only in this block, so its address was real but has nothing behind it
        // when the request is made.
        test::FormServer gone;
        url = gone.Url();
    }
    WebForm form;
    form.AddField("k", "v");
    auto result = PostAndWait(url, form);
    EXPECT_FALSE(result.Success);
    // Status 0 marks that no HTTP answer arrived, which tells this failure apart from a server's
    // refusal.
    EXPECT_EQ(result.Status, 0);
    EXPECT_FALSE(result.Error.empty());
}

}  // namespace
}  // namespace tidewind::platform
