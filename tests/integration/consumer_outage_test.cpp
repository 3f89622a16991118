// A consumer whose cluster becomes unreachable: the user hears once when
// every broker is gone and once when messages flow again, and nothing is
// lost or repeated. The test runs a throw-away broker of its own, 20 ports
// above the test broker's, so it can stop it and run it again.

#include "streaming_support.h"

#include <fstream>
#include <sstream>

using namespace ovrel::streaming_test;
using nlohmann::json;

namespace {

class ThrowAwayBroker {
public:
    ThrowAwayBroker()
    {
        auto const& plaintext = ovrel::test::broker_env().plaintext;
        int port = std::atoi(plaintext.substr(plaintext.rfind(':') + 1).c_str());
        m_port_base = port + 20;
    }
    ~ThrowAwayBroker() { run("stop " + quoted(m_directory.path().string())); }

    std::string servers() const { return "127.0.0.1:" + std::to_string(m_port_base); }

    bool start()
    {
        return run("start " + ovrel::test::broker_env().version + " " + std::to_string(m_port_base) + " "
            + quoted(m_directory.path().string()));
    }
    bool stop() { return run("stop " + quoted(m_directory.path().string())); }
    // With its data, on the same ports.
    bool start_again() { return run("restart " + quoted(m_directory.path().string())); }

private:
    static std::string quoted(std::string const& text) { return "'" + text + "'"; }

    bool run(std::string const& arguments) const
    {
        std::string command = "'" OVREL_BROKER_SCRIPT "' " + arguments + " >> " + quoted((m_directory.path() / "script.log").string()) + " 2>&1";
        bool ok = std::system(command.c_str()) == 0;
        if (!ok) {
            std::ifstream log(m_directory.path() / "script.log");
            std::stringstream text;
            text << log.rdbuf();
            ADD_FAILURE() << "kafka-broker.sh " << arguments << " failed:\n" << text.str();
        }
        return ok;
    }

    ovrel::test::TemporaryDirectory m_directory;
    int m_port_base { 0 };
};

std::vector<json> consume_reports(std::vector<EventLog::Event> const& events)
{
    std::vector<json> reports;
    for (auto const& event : EventLog::named_in(events, "kafka-backend-log")) {
        auto message = event.payload["message"].get<std::string>();
        if (message.starts_with("consume "))
            reports.push_back(event.payload);
    }
    return reports;
}

}

TEST(consumer_outage, is_reported_once_when_every_broker_is_gone_and_once_when_messages_flow_again)
{
    OVREL_REQUIRE_BROKER();
    ThrowAwayBroker broker;
    ASSERT_TRUE(broker.start());
    auto const topic = unique_name("outage-test");
    StreamingBackend backend;
    {
        TestProducer producer(broker.servers());
        producer.produce_many(topic, 5);
    }
    backend.connect("outage", { broker.servers() });
    auto id = backend.start({ { "clusterId", "outage" }, { "topicName", topic }, { "startFrom", from_beginning() } });
    ASSERT_TRUE(backend.events->wait_for_messages(id, 5));
    EXPECT_TRUE(consume_reports(backend.events->events()).empty());

    ASSERT_TRUE(broker.stop());
    // librdkafka says every broker is down once each has failed a connection
    // attempt, which a loaded machine may take a while to reach.
    ASSERT_TRUE(backend.events->wait_for([](auto const& events) { return !consume_reports(events).empty(); }, 60s))
        << "no report of the outage";
    // librdkafka goes on trying while the broker is away.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(broker.start_again());
    {
        TestProducer producer(broker.servers());
        producer.produce_many(topic, 5);
    }
    ASSERT_TRUE(backend.events->wait_for_messages(id, 10, 60s));
    EXPECT_TRUE(backend.is_registered(id));

    auto reports = consume_reports(backend.events->events());
    ASSERT_EQ(reports.size(), 2u) << json(reports);
    EXPECT_EQ(reports[0]["level"], "warning");
    EXPECT_EQ(reports[0]["message"], "consume interrupted");
    EXPECT_EQ(reports[0]["clusterId"], "outage");
    EXPECT_NE(reports[0]["details"].get<std::string>().find("unreachable"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1]["level"], "info");
    EXPECT_EQ(reports[1]["message"], "consume resumed");
    EXPECT_EQ(reports[1]["clusterId"], "outage");
    EXPECT_GE(reports[1]["durationMs"].get<std::uint64_t>(), 3000u) << "the outage lasted at least the pause";
    std::vector<std::int64_t> offsets;
    for (auto const& message : backend.events->messages(id))
        offsets.push_back(message["offset"].get<std::int64_t>());
    EXPECT_EQ(offsets, (std::vector<std::int64_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}
