// HttpGet: Basic and Digest logins against libmicrohttpd and the device
// simulator, right and wrong passwords, and replies that do not fit: cut to the capacity and never
// written past it (the buffers are heap blocks of exactly the capacity, so
// the address sanitizer sees any byte beyond).
#include <gtest/gtest.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reference/devsim/simulator.h"
#include "tests/reference/live_engine/engine_fixture.h"
#include "tests/reference/live_engine/scripted_http_server.h"

namespace dvr::test {
namespace {

// Sends GET requests through the engine's HttpGet and checks the result, 1 for a reply and 0 for a
// refusal or failure, along with the bytes left in the buffer. The login tests run against a
// libmicrohttpd daemon that checks the password itself and against the simulated camera. The tests
// of length and time use a scripted server whose body each test writes. Most requests pass through
// the fixture's Get, which also checks that the reported length stays within the capacity.
constexpr char kRealm[] = "device";
constexpr char kUser[] = "admin";
constexpr char kPassword[] = "right-1";
constexpr char kConfiguration[] = "Camera.System.Title=Hall\r\n";
constexpr unsigned kNonceSeconds = 300;

enum class Scheme { kBasic, kDigest };

// A device that asks for one scheme and answers kConfiguration to the right login.
class LoginServer {
 public:
  // The daemon calls Answer on its own thread with this object's address, so the object must stay
  // in place until the destructor has stopped the daemon. A constructor cannot return a failure:
  // if the start fails, port_ stays 0, which the login test asserts against.
  explicit LoginServer(Scheme scheme) : scheme_(scheme) {
    daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, &Answer, this,
                               MHD_OPTION_SOCK_ADDR, LoopbackAddress(), MHD_OPTION_END);
    if (daemon_ != nullptr) port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
  }
  ~LoginServer() {
    if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
  }
  uint16_t port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/user/Config.cgi?action=get"; }

 private:
  static const sockaddr* LoopbackAddress() {
    // The port is left at 0, so the system picks a free one and the constructor asks the daemon
    // which it got.
    static sockaddr_in address = [] {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return a;
    }();
    return reinterpret_cast<const sockaddr*>(&address);
  }

  static MHD_Result Queue(MHD_Connection* connection, unsigned status, const char* body,
                          bool challenge, Scheme scheme, bool stale) {
    // The body is copied because a caller's text may be a local array, as kRefusal is, while the
    // daemon sends the reply after Answer has returned. The copy also means that the const_cast
    // leads to no write.
    MHD_Response* response =
        MHD_create_response_from_buffer(std::strlen(body), const_cast<char*>(body), MHD_RESPMEM_MUST_COPY);
    MHD_Result result;
    if (!challenge) {
      result = MHD_queue_response(connection, status, response);
    } else if (scheme == Scheme::kBasic) {
      result = MHD_queue_basic_auth_fail_response(connection, kRealm, response);
    } else {
      // A stale challenge tells the client that only its nonce was too old, so it may try the same
      // password again with the new one.
      result = MHD_queue_auth_fail_response2(connection, kRealm, "opaque", response, stale ? MHD_YES : MHD_NO,
                                             MHD_DIGEST_ALG_MD5);
    }
    // Gives up only this function's reference; a queued response holds its own until it has been
    // sent.
    MHD_destroy_response(response);
    return result;
  }

  static MHD_Result Answer(void* self_address, MHD_Connection* connection, const char*, const char*, const char*,
                           const char*, size_t*, void**) {
    const auto* self = static_cast<LoginServer*>(self_address);
    constexpr char kRefusal[] = "401 Unauthorized";
    if (self->scheme_ == Scheme::kBasic) {
      char* password = nullptr;
      // Null when the request carries no Basic login, as a client's first request may not. That
      // case takes the same path as a wrong password and gets the challenge.
      char* user = MHD_basic_auth_get_username_password(connection, &password);
      const bool right = user != nullptr && password != nullptr && std::strcmp(user, kUser) == 0 &&
                         std::strcmp(password, kPassword) == 0;
      MHD_free(user);
      MHD_free(password);
      return right ? Queue(connection, MHD_HTTP_OK, kConfiguration, false, self->scheme_, false)
                   : Queue(connection, MHD_HTTP_UNAUTHORIZED, kRefusal, true, self->scheme_, false);
    }
    char* user = MHD_digest_auth_get_username(connection);
    const bool named = user != nullptr && std::strcmp(user, kUser) == 0;
    MHD_free(user);
    // A missing or different user name skips the digest check and counts as MHD_NO, which leads to
    // a challenge that is not marked stale.
    const int checked =
        named ? MHD_digest_auth_check2(connection, kRealm, kUser, kPassword, kNonceSeconds, MHD_DIGEST_ALG_MD5) : MHD_NO;
    // Compared with MHD_YES by name because MHD_INVALID_NONCE is not zero either and would pass as
    // true.
    if (checked == MHD_YES) return Queue(connection, MHD_HTTP_OK, kConfiguration, false, self->scheme_, false);
    return Queue(connection, MHD_HTTP_UNAUTHORIZED, kRefusal, true, self->scheme_, checked == MHD_INVALID_NONCE);
  }

  Scheme scheme_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
};

class HttpGetTest : public EngineTest {
 protected:
  void SetUp() override { MakeEngine(QuickSettings()); }

  // HttpGet into a heap buffer of exactly capacity bytes; the bytes received.
  int32_t Get(const std::string& credentials, const std::string& url, std::size_t capacity, std::string* reply,
              int32_t* length_out = nullptr) {
    auto buffer = std::make_unique<char[]>(capacity);
    // Carries the capacity in and the number of received bytes out.
    int32_t length = static_cast<int32_t>(capacity);
    const int32_t result = engine_->ops->HttpGet(engine_, 1, credentials.c_str(), url.c_str(), buffer.get(), &length);
    if (length_out != nullptr) *length_out = length;
    EXPECT_GE(length, 0);
    EXPECT_LE(length, static_cast<int32_t>(capacity));
    // Copied by length, since a reply that fills the buffer has no room for a closing zero.
    reply->assign(buffer.get(), static_cast<std::size_t>(length));
    return result;
  }
};

struct LoginCase {
  const char* name;
  Scheme scheme;
  const char* password;
  int32_t result;
};

class HttpGetLoginTest : public HttpGetTest, public testing::WithParamInterface<LoginCase> {};

TEST_P(HttpGetLoginTest, ReplyOnlyForTheRightPassword) {
  LoginServer server(GetParam().scheme);
  ASSERT_NE(server.port(), 0);
  std::string reply;
  // The credentials go in as "admin:right-1" with no word of the scheme, so the engine has to
  // learn it from the server's challenge. The capacity is far above the 26 bytes of
  // kConfiguration, so nothing is cut here.
  EXPECT_EQ(Get(std::string(kUser) + ":" + GetParam().password, server.Url(), 30720, &reply), GetParam().result);
  if (GetParam().result == 1) {
    EXPECT_EQ(reply, kConfiguration);
  } else {
    EXPECT_EQ(reply.find("Camera."), std::string::npos) << "a refusal carries no configuration";
  }
}

// DigestEmptyPassword sends "admin:", a user name with nothing after the colon, which must be
// refused like a wrong password.
INSTANTIATE_TEST_SUITE_P(
    Logins, HttpGetLoginTest,
    testing::Values(LoginCase{"BasicRight", Scheme::kBasic, kPassword, 1},
                    LoginCase{"BasicWrong", Scheme::kBasic, "wrong", 0},
                    LoginCase{"DigestRight", Scheme::kDigest, kPassword, 1},
                    LoginCase{"DigestWrong", Scheme::kDigest, "wrong", 0},
                    LoginCase{"DigestEmptyPassword", Scheme::kDigest, "", 0}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

struct SimulatorLoginCase {
  const char* name;
  devsim::AuthScheme scheme;
  const char* password;
  int32_t result;
};

class HttpGetSimulatorTest : public HttpGetTest, public testing::WithParamInterface<SimulatorLoginCase> {};

TEST_P(HttpGetSimulatorTest, TheSimulatedCameraAnswersOnlyTheRightPassword) {
  devsim::Simulator simulator;
  devsim::DeviceOptions options;
  options.auth = GetParam().scheme;
  const devsim::SimulatedDevice& camera = simulator.AddCamera(options);
  std::string reply;
  const std::string url = camera.base_url() + "/cgi-bin/user/Config.cgi?action=get&category=Camera.*";
  EXPECT_EQ(Get(std::string("admin:") + GetParam().password, url, 30720, &reply), GetParam().result);
  // One comparison covers both outcomes: text found must go with result 1, and text absent with
  // result 0. For BasicWrong both sides are false, so the check holds.
  EXPECT_EQ(reply.find("Camera.System.") != std::string::npos, GetParam().result == 1) << reply.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, HttpGetSimulatorTest,
    testing::Values(SimulatorLoginCase{"BasicRight", devsim::AuthScheme::Basic, "admin", 1},
                    SimulatorLoginCase{"BasicWrong", devsim::AuthScheme::Basic, "nimda", 0},
                    SimulatorLoginCase{"DigestRight", devsim::AuthScheme::Digest, "admin", 1},
                    SimulatorLoginCase{"DigestWrong", devsim::AuthScheme::Digest, "nimda", 0}),
    [](const testing::TestParamInfo<SimulatorLoginCase>& info) { return std::string(info.param.name); });

// A plain server whose reply body is the script's.
std::unique_ptr<ScriptedHttpServer> BodyServer(std::function<void(ScriptedConnection&)> body) {
  // The handler holds its own copy of body because it runs after this function has returned.
  // Whatever body captures by reference must still outlive the server.
  return std::make_unique<ScriptedHttpServer>([body](const ScriptedRequest&, ScriptedConnection& connection) {
    if (connection.Write(ReplyHead("200 OK", "Content-Type: text/plain\r\n"))) body(connection);
  });
}

std::string UrlOf(const ScriptedHttpServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/user/Config.cgi";
}

TEST_F(HttpGetTest, AReplyOfExactlyTheCapacityFillsItAndNothingMore) {
  const std::string body(4096, 'k');
  // The lambda refers to the test's string, which is declared before the server and so is
  // destroyed after it.
  auto server = BodyServer([&](ScriptedConnection& connection) { connection.Write(body); });
  std::string reply;
  int32_t length = 0;
  EXPECT_EQ(Get("", UrlOf(*server), body.size(), &reply, &length), 1);
  EXPECT_EQ(length, 4096);
  EXPECT_EQ(reply, body);
}

TEST_F(HttpGetTest, ALongerReplyIsCutToTheCapacity) {
  // The body is 5004 bytes, of which the first 1000 are kept. Being cut is no failure, so the
  // result is still 1.
  auto server = BodyServer([](ScriptedConnection& connection) { connection.Write(std::string(5000, 'x') + "tail"); });
  std::string reply;
  EXPECT_EQ(Get("", UrlOf(*server), 1000, &reply), 1);
  EXPECT_EQ(reply, std::string(1000, 'x'));
}

TEST_F(HttpGetTest, AnEndlessReplyEndsAtTheCapacity) {
  auto server = BodyServer([](ScriptedConnection& connection) {
    const std::string chunk(1000, 'e');
    // Ends when a write fails, once the client has closed the connection. The capacity of 30720 is
    // reached within the 31st chunk, of which 720 bytes fit.
    while (connection.Write(chunk)) {
    }
  });
  std::string reply;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("", UrlOf(*server), 30720, &reply), 1);
  EXPECT_EQ(reply, std::string(30720, 'e'));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kTestRequestTimeoutMs))
      << "ended by the capacity, not by the time-out";
}

TEST_F(HttpGetTest, AReplyThatTricklesForeverEndsAtTheTotalTimeOut) {
  // The time-out is given when an engine is made, so the one from SetUp is replaced by another
  // with 400 ms.
  ReferenceLiveEngineDestroy(engine_);
  ReferenceLiveEngineSettings settings = QuickSettings();
  settings.request_timeout_ms = 400;
  MakeEngine(settings);
  auto server = BodyServer([](ScriptedConnection& connection) {
    // One byte every 50 ms never leaves the connection silent for long, so only a limit on the
    // whole request can end it. About 8 bytes arrive in 400 ms; filling the buffer would take over
    // 25 minutes.
    while (connection.Write("t") && connection.Pause(std::chrono::milliseconds(50))) {
    }
  });
  std::string reply;
  EXPECT_EQ(Get("", UrlOf(*server), 30720, &reply), 0);
}

TEST_F(HttpGetTest, RefusesWhatIsNotAPlainHttpRequest) {
  std::string reply;
  EXPECT_EQ(Get("", "file:///etc/passwd", 1024, &reply), 0);
  EXPECT_TRUE(reply.empty());
  char buffer[8];
  int32_t length = 0;
  EXPECT_EQ(engine_->ops->HttpGet(engine_, 1, "", "http://127.0.0.1:1/", buffer, &length), 0) << "no capacity";
  EXPECT_EQ(engine_->ops->HttpGet(engine_, 1, "", nullptr, buffer, &length), 0);
  // The server lives only inside the lambda, so the number returned is that of a port that was
  // just in use and is closed again.
  const uint16_t closed_port = [] {
    ScriptedHttpServer server([](const ScriptedRequest&, ScriptedConnection&) {});
    return server.port();
  }();
  EXPECT_EQ(Get("", "http://127.0.0.1:" + std::to_string(closed_port) + "/", 64, &reply), 0) << "nobody listens";
}

}  // namespace
}  // namespace dvr::test
