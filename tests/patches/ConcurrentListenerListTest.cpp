/*
 * Checks the notification order of ConcurrentListenerList and how it takes edits: newest listener
 * first, repeated and null adds ignored, and adds or removals made from inside a callback.
 */
#include "patches/ConcurrentListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Named
{
    std::string name;
    // The empty lambda keeps onCall callable on each Named; an empty std::function would throw
    // when called.
    std::function<void()> onCall = [] {};
};

TEST(ConcurrentListenerList, NewestFirstAndNoDuplicates)
{
    ConcurrentListenerList<Named> list;
    Named a{"a"}, b{"b"}, c{"c"};
    list.add(&a);
    list.add(&b);
    // Adding a again must neither duplicate it nor move it to the front, hence c, b, a below.
    list.add(&a);
    list.add(nullptr);
    list.add(&c);

    std::vector<std::string> calls;
    list.call([&](Named& n) { calls.push_back(n.name); });
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ConcurrentListenerList, ListenersRemovedDuringANotificationAreNotCalledAfterwards)
{
    ConcurrentListenerList<Named> list;
    Named a{"a"}, b{"b"}, c{"c"}, late{"late"};
    list.add(&a);
    list.add(&b);
    list.add(&c);
    // c removes b (not yet called) and itself, and adds a listener that joins only the next notification.
    c.onCall = [&]
    {
        list.remove(&b);
        list.remove(&c);
        list.add(&late);
    };

    std::vector<std::string> calls;
    list.call(
        [&](Named& n)
        {
            calls.push_back(n.name);
            n.onCall();
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a"}));

    // In the second round c and b stay gone, and late, added last, comes first.
    calls.clear();
    list.call([&](Named& n) { calls.push_back(n.name); });
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "a"}));
}
} // namespace
