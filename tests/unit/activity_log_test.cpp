/*
 * Records what the activity log sends to the application's sink and compares it as JSON text.
 * Success, failure and log_result all end in one kafka-backend-log event, whose level, message and
 * details depend on the outcome, with the duration cut to whole milliseconds.
 */
#include <gtest/gtest.h>

#include "activity_log.h"
#include "test_support.h"

using namespace std::chrono_literals;
using ovrel::test::RecordingSink;

TEST(activity_log, success_without_cluster_or_details_writes_nulls_and_keeps_every_key)
{
    auto sink = std::make_shared<RecordingSink>();
    ovrel::activity_log::log_api_success(ovrel::AppHandle(sink), "list_clusters", std::nullopt, std::nullopt, 400us);
    auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "kafka-backend-log");
    // Comparing the whole text fixes the key order as well, and shows that absent values are
    // written as null instead of being left out. The 400 microseconds become 0.
    EXPECT_EQ(events[0].payload,
        R"({"level":"info","message":"list_clusters completed","category":"api","clusterId":null,"details":null,"durationMs":0})");
}

TEST(activity_log, failure_carries_the_error_text_as_details)
{
    auto sink = std::make_shared<RecordingSink>();
    // 1999 microseconds give 1 millisecond, not 2: the duration is cut, not rounded.
    ovrel::activity_log::log_api_error(ovrel::AppHandle(sink), "connect", "c-1", "Cluster not found: c-1", 1999us);
    EXPECT_EQ(sink->events().at(0).payload,
        R"({"level":"error","message":"connect failed","category":"api","clusterId":"c-1","details":"Cluster not found: c-1","durationMs":1})");
}

TEST(activity_log, elapsed_milliseconds_drop_the_remainder)
{
    using ovrel::activity_log::elapsed_ms;
    EXPECT_EQ(elapsed_ms(0ns), 0u);
    EXPECT_EQ(elapsed_ms(999'999ns), 0u);
    EXPECT_EQ(elapsed_ms(1'999'900ns), 1u);
    // The sum is 3,250,999 microseconds, and the last 999 are dropped.
    EXPECT_EQ(elapsed_ms(3s + 250ms + 999us), 3250u);
}

TEST(activity_log, log_result_reports_success_details_or_the_error_message)
{
    auto sink = std::make_shared<RecordingSink>();
    ovrel::AppHandle app(sink);
    // Turns a successful value into the details text, here 3 into "3 topics". For a failed result
    // the error message takes its place.
    std::function<std::string(int const&)> details = [](int const& count) { return std::to_string(count) + " topics"; };
    ovrel::Result<int> ok = 3;
    ovrel::activity_log::log_result(app, "list_topics", std::optional<std::string_view>("c"), ok, details, std::chrono::steady_clock::now());
    ovrel::Result<int> failed = ovrel::OvrelError::ConnectionError("Cluster not connected: c");
    ovrel::activity_log::log_result(app, "list_topics", std::optional<std::string_view>("c"), failed, details, std::chrono::steady_clock::now());
    auto events = sink->events();
    ASSERT_EQ(events.size(), 2u);
    // The searched piece stops before durationMs, because the time since now() differs from run to
    // run.
    EXPECT_NE(events[0].payload.find(R"("level":"info","message":"list_topics completed","category":"api","clusterId":"c","details":"3 topics")"), std::string::npos);
    EXPECT_NE(events[1].payload.find(R"("level":"error","message":"list_topics failed","category":"api","clusterId":"c","details":"Cluster not connected: c")"), std::string::npos);
}

TEST(activity_log, sending_without_a_window_changes_nothing)
{
    // There is no sink to inspect, so the test passes when the call simply returns.
    ovrel::activity_log::log_api_success(ovrel::AppHandle(), "x", std::nullopt, std::nullopt, 1ms);
}
