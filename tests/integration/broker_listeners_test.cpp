// Every listener and authentication method of the test broker, reached with librdkafka's C API.
// The broker comes from scripts/kafka-broker.sh; its env.sh names the endpoints and credentials.

#include <librdkafka/rdkafka.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Bounds the whole wait of one case. The failure messages spell it out as "10 s", so change them
// together.
constexpr auto kDeadline = std::chrono::seconds(10);

enum class ClientCert { None, PlainKey, EncryptedKey };
enum class Expect { Connects, AuthenticationRefused, TlsRefused };

// One row of the table. It holds names of environment variables, not their values, so the cases
// can be registered and listed without a broker; the test body reads the values.
struct ListenerCase {
  const char* name;
  const char* endpoint_env;
  const char* protocol;
  const char* mechanism;  // nullptr: no SASL
  // This and password_env are read only when mechanism is set, so they may be null in the other
  // rows.
  const char* user_env;
  const char* password_env;
  bool wrong_password;
  ClientCert cert;
  Expect expect;
};

// Lets GoogleTest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ListenerCase& c) { return os << c.name; }

// Each row becomes one test. The name ends up in the test's name, so it must be unique and made of
// letters, digits and underscores.
const ListenerCase kCases[] = {
    {"Plaintext", "OVREL_KAFKA_PLAINTEXT", "plaintext", nullptr, nullptr, nullptr, false, ClientCert::None, Expect::Connects},
    {"SaslPlaintextPlain", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "PLAIN", "OVREL_KAFKA_PLAIN_USER", "OVREL_KAFKA_PLAIN_PASSWORD", false, ClientCert::None, Expect::Connects},
    {"SaslPlaintextScram256", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "SCRAM-SHA-256", "OVREL_KAFKA_SCRAM256_USER", "OVREL_KAFKA_SCRAM256_PASSWORD", false, ClientCert::None, Expect::Connects},
    {"SaslPlaintextScram512", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "SCRAM-SHA-512", "OVREL_KAFKA_SCRAM512_USER", "OVREL_KAFKA_SCRAM512_PASSWORD", false, ClientCert::None, Expect::Connects},
    {"SslCaOnly", "OVREL_KAFKA_SSL", "ssl", nullptr, nullptr, nullptr, false, ClientCert::None, Expect::Connects},
    {"MtlsPlainKey", "OVREL_KAFKA_MTLS", "ssl", nullptr, nullptr, nullptr, false, ClientCert::PlainKey, Expect::Connects},
    {"MtlsEncryptedKey", "OVREL_KAFKA_MTLS", "ssl", nullptr, nullptr, nullptr, false, ClientCert::EncryptedKey, Expect::Connects},
    {"SaslSslPlain", "OVREL_KAFKA_SASL_SSL", "sasl_ssl", "PLAIN", "OVREL_KAFKA_PLAIN_USER", "OVREL_KAFKA_PLAIN_PASSWORD", false, ClientCert::None, Expect::Connects},
    {"SaslSslScram256", "OVREL_KAFKA_SASL_SSL", "sasl_ssl", "SCRAM-SHA-256", "OVREL_KAFKA_SCRAM256_USER", "OVREL_KAFKA_SCRAM256_PASSWORD", false, ClientCert::None, Expect::Connects},
    {"SaslSslScram512", "OVREL_KAFKA_SASL_SSL", "sasl_ssl", "SCRAM-SHA-512", "OVREL_KAFKA_SCRAM512_USER", "OVREL_KAFKA_SCRAM512_PASSWORD", false, ClientCert::None, Expect::Connects},
    // What must be refused, so that the cases above prove something.
    {"PlainWrongPassword", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "PLAIN", "OVREL_KAFKA_PLAIN_USER", "OVREL_KAFKA_PLAIN_PASSWORD", true, ClientCert::None, Expect::AuthenticationRefused},
    {"Scram256WrongPassword", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "SCRAM-SHA-256", "OVREL_KAFKA_SCRAM256_USER", "OVREL_KAFKA_SCRAM256_PASSWORD", true, ClientCert::None, Expect::AuthenticationRefused},
    {"Scram512WrongPasswordOverSsl", "OVREL_KAFKA_SASL_SSL", "sasl_ssl", "SCRAM-SHA-512", "OVREL_KAFKA_SCRAM512_USER", "OVREL_KAFKA_SCRAM512_PASSWORD", true, ClientCert::None, Expect::AuthenticationRefused},
    // SCRAM credentials belong to one mechanism: the SHA-256 user has none for SHA-512.
    {"Scram256UserWithSha512", "OVREL_KAFKA_SASL_PLAINTEXT", "sasl_plaintext", "SCRAM-SHA-512", "OVREL_KAFKA_SCRAM256_USER", "OVREL_KAFKA_SCRAM256_PASSWORD", false, ClientCert::None, Expect::AuthenticationRefused},
    {"MtlsWithoutClientCert", "OVREL_KAFKA_MTLS", "ssl", nullptr, nullptr, nullptr, false, ClientCert::None, Expect::TlsRefused},
};

// Collects what librdkafka reports from its own threads.
struct Reports {
  // Log lines come on librdkafka's own threads while errors are delivered to the thread that
  // polls, so every access to the two fields below takes this lock.
  std::mutex mu;
  // What refused() judges by. Log lines go into text alone, so they can explain a failure but
  // never count as a refusal.
  std::vector<std::pair<rd_kafka_resp_err_t, std::string>> errors;
  std::string text;

  void add_error(rd_kafka_resp_err_t err, const char* reason) {
    std::lock_guard lock(mu);
    // Copies the reason, since librdkafka's string need not outlive the callback.
    errors.emplace_back(err, reason);
    text += std::string("error ") + rd_kafka_err2name(err) + ": " + reason + "\n";
  }
  void add_log(const char* fac, const char* line) {
    std::lock_guard lock(mu);
    text += std::string("log ") + fac + ": " + line + "\n";
  }
  // Whether the broker turned the client away in the way the case expects.
  bool refused(Expect expect) {
    // A TLS refusal needs both words in the reason: a transport error such as "Connection refused"
    // has neither, so a broker that is merely down does not pass for one. Expect::Connects matches
    // nothing and gives false.
    std::lock_guard lock(mu);
    for (const auto& [err, reason] : errors) {
      if (expect == Expect::AuthenticationRefused && err == RD_KAFKA_RESP_ERR__AUTHENTICATION) return true;
      // Without a client certificate the broker ends the handshake with a TLS alert; under TLS 1.3
      // librdkafka sees it on the first read, as a transport error.
      if (expect == Expect::TlsRefused &&
          (err == RD_KAFKA_RESP_ERR__SSL || err == RD_KAFKA_RESP_ERR__TRANSPORT) &&
          reason.find("alert") != std::string::npos && reason.find("certificate") != std::string::npos)
        return true;
    }
    return false;
  }
  std::string dump() {
    std::lock_guard lock(mu);
    return text;
  }
};

void on_error(rd_kafka_t*, int err, const char* reason, void* opaque) {
  static_cast<Reports*>(opaque)->add_error(static_cast<rd_kafka_resp_err_t>(err), reason);
}

// This callback gets no opaque argument, unlike on_error, so the Reports pointer is fetched from
// the handle.
void on_log(const rd_kafka_t* rk, int, const char* fac, const char* line) {
  static_cast<Reports*>(rd_kafka_opaque(rk))->add_log(fac, line);
}

struct KafkaDeleter {
  void operator()(rd_kafka_t* rk) const { rd_kafka_destroy(rk); }
};

// Unset and empty both give "", as a std::string cannot be built from a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class BrokerListener : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(BrokerListener, MetadataAnswersAsExpected) {
  const ListenerCase& c = GetParam();
  ASSERT_FALSE(env("OVREL_KAFKA_PLAINTEXT").empty())
      << "Kafka broker environment missing: OVREL_KAFKA_PLAINTEXT is unset. Start a broker with "
         "scripts/kafka-broker.sh start <version> <port-base> <dir> and source <dir>/env.sh.";
  SCOPED_TRACE("Kafka " + env("OVREL_KAFKA_VERSION"));

  // Every variable the case reads must be set; a missing one is a broken environment, not a pass.
  auto need = [](const char* name) {
    // ADD_FAILURE records the failure and carries on, which a lambda returning a value requires;
    // several missing variables are then named in one run.
    std::string v = env(name);
    if (v.empty()) ADD_FAILURE() << name << " is unset in the broker environment";
    return v;
  };
  const std::string endpoint = need(c.endpoint_env);
  // Stops before the configuration is allocated, so there is nothing to release yet.
  ASSERT_FALSE(::testing::Test::HasFailure());

  // Declared before rk and so destroyed after it: callbacks may still use it until
  // rd_kafka_destroy returns.
  Reports reports;
  // Owned by this test until rd_kafka_new succeeds, so each way out before that must destroy it.
  rd_kafka_conf_t* conf = rd_kafka_conf_new();
  char errstr[512];
  // The short backoff lets several connection attempts fit into the deadline.
  std::vector<std::pair<std::string, std::string>> settings = {
      {"bootstrap.servers", endpoint},
      {"security.protocol", c.protocol},
      {"reconnect.backoff.ms", "50"},
      {"reconnect.backoff.max.ms", "500"},
  };
  if (c.mechanism) {
    std::string password = need(c.password_env);
    // Only the password is altered, so the user still exists and a refusal is due to the password
    // alone.
    if (c.wrong_password) password += "-wrong";
    settings.insert(settings.end(), {{"sasl.mechanism", c.mechanism},
                                     {"sasl.username", need(c.user_env)},
                                     {"sasl.password", password}});
  }
  // Matches "ssl" and "sasl_ssl", but neither "plaintext" nor "sasl_plaintext".
  if (std::string(c.protocol).find("ssl") != std::string::npos) {
    // Hostname verification on, so the broker certificate must name 127.0.0.1.
    settings.insert(settings.end(), {{"ssl.ca.location", need("OVREL_KAFKA_CA_PATH")},
                                     {"ssl.endpoint.identification.algorithm", "https"}});
  }
  if (c.cert == ClientCert::PlainKey) {
    settings.insert(settings.end(), {{"ssl.certificate.location", need("OVREL_KAFKA_CLIENT_CERT_PATH")},
                                     {"ssl.key.location", need("OVREL_KAFKA_CLIENT_KEY_PATH")}});
  } else if (c.cert == ClientCert::EncryptedKey) {
    // The same certificate as above, with the encrypted key file and the password that opens it.
    settings.insert(settings.end(), {{"ssl.certificate.location", need("OVREL_KAFKA_CLIENT_CERT_PATH")},
                                     {"ssl.key.location", need("OVREL_KAFKA_CLIENT_KEY_ENC_PATH")},
                                     {"ssl.key.password", need("OVREL_KAFKA_CLIENT_KEY_PASSWORD")}});
  }
  // Catches what need() recorded while the settings were gathered; the failure is already
  // reported, so a plain return is enough.
  if (::testing::Test::HasFailure()) {
    rd_kafka_conf_destroy(conf);
    return;
  }
  for (const auto& [key, value] : settings) {
    if (rd_kafka_conf_set(conf, key.c_str(), value.c_str(), errstr, sizeof errstr) != RD_KAFKA_CONF_OK) {
      rd_kafka_conf_destroy(conf);
      FAIL() << key << ": " << errstr;
    }
  }
  // The callbacks and their pointer have to be in place before rd_kafka_new, which takes the
  // configuration over.
  rd_kafka_conf_set_opaque(conf, &reports);
  rd_kafka_conf_set_error_cb(conf, on_error);
  rd_kafka_conf_set_log_cb(conf, on_log);

  // A producer can ask for metadata without a group or a subscription. On success the handle owns
  // conf; on failure it stays with the caller, hence the destroy below.
  std::unique_ptr<rd_kafka_t, KafkaDeleter> rk(rd_kafka_new(RD_KAFKA_PRODUCER, conf, errstr, sizeof errstr));
  if (!rk) {
    rd_kafka_conf_destroy(conf);
    FAIL() << "rd_kafka_new: " << errstr;
  }

  // Short metadata calls in a loop, serving the error callback in between, until the
  // broker answers, the expected refusal shows up, or the deadline passes.
  const rd_kafka_metadata_t* md = nullptr;
  rd_kafka_resp_err_t last = RD_KAFKA_RESP_ERR_NO_ERROR;
  const auto deadline = Clock::now() + kDeadline;
  while (Clock::now() < deadline) {
    // Asks for no full topic list, as the brokers are all that is checked. At 250 ms a call, about
    // 40 timed-out calls fit into the deadline.
    last = rd_kafka_metadata(rk.get(), 0, nullptr, &md, 250);
    // Delivers queued errors to on_error without blocking. Without it refused() would stay false
    // and every refusal case would run to the deadline.
    rd_kafka_poll(rk.get(), 0);
    if (last == RD_KAFKA_RESP_ERR_NO_ERROR) break;
    md = nullptr;
    // A refusal is final either way: an expected one ends the wait, an unexpected one fails fast.
    if (reports.refused(Expect::AuthenticationRefused) || reports.refused(Expect::TlsRefused)) break;
  }
  // Frees the metadata on every way out, including the early return of a failed ASSERT below.
  std::unique_ptr<const rd_kafka_metadata_t, void (*)(const rd_kafka_metadata_t*)> guard(md, [](const rd_kafka_metadata_t* m) {
    if (m) rd_kafka_metadata_destroy(m);
  });

  if (c.expect == Expect::Connects) {
    // Has to be fatal: without an answer md is null and the next lines read through it.
    ASSERT_EQ(last, RD_KAFKA_RESP_ERR_NO_ERROR)
        << "no metadata from " << endpoint << " within 10 s: " << rd_kafka_err2str(last) << "\n" << reports.dump();
    ASSERT_EQ(md->broker_cnt, 1) << reports.dump();
    EXPECT_EQ(md->brokers[0].id, 1);
    // The broker advertises this very listener, on loopback.
    EXPECT_EQ(std::string(md->brokers[0].host) + ":" + std::to_string(md->brokers[0].port), endpoint);
  } else {
    // Both checks are needed: a broker that never answers would satisfy this one, but leaves no
    // refusal of the expected kind for the next.
    EXPECT_NE(last, RD_KAFKA_RESP_ERR_NO_ERROR) << "metadata answered although it should be refused";
    EXPECT_TRUE(reports.refused(c.expect))
        << (c.expect == Expect::TlsRefused ? "no TLS certificate alert" : "no authentication failure")
        << " within 10 s; got:\n" << reports.dump();
  }
}

// Uses the row's name as suffix, so a case can be picked as
// AllListeners/BrokerListener.MetadataAnswersAsExpected/SslCaOnly.
INSTANTIATE_TEST_SUITE_P(AllListeners, BrokerListener, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ListenerCase>& info) { return std::string(info.param.name); });

}  // namespace
