// Delayed messages: what they keep, what they deliver, once, and what they refuse.
#include "game/universal_delay.h"
#include "tests/game/timers/game_listener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Each test gets a fresh tree: root holds owner, under which the delayed messages are made, and
// the listener, which is given the three names the tests send and reports each one heard as
// name(TYPE:value,...) through take().
class delayed_message_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.reset(new abstract_c(nullptr));
        owner = new abstract_c(root.get());
        listener = new game_listener_c(root.get(), {"question", "can_vote", "react_on_answer"});
    }
    // Ends every object still under root, including delayed messages a test left unsent.
    void TearDown() override { root->shutdown_tree(); }
    // Delivers send_message straight to one object and returns its handler's result; the tests
    // read 1 as delivered and 0 as refused.
    static int send(abstract_c *delayed) { return delayed->message(MSG_VAR(send_message), 0, nullptr, MSG_ARGS_END); }

    std::unique_ptr<abstract_c> root;
    abstract_c *owner = nullptr;
    game_listener_c *listener = nullptr;
};

TEST_F(delayed_message_test, twenty_arguments_of_every_type_arrive_in_order_with_texts_owned)
{
    int target = 0;
    char pchar[] = "pchar";
    const value_c kinds[] = {value_c(7),          value_c(2.5f),
                             value_c((void *)&target), value_c((const void *)&target),
                             value_c(pchar),      value_c("const"),
                             value_c("owned", value_c::STRING), value_c(vec2(1, 2)),
                             value_c(vec3(1, 2, 3)), value_c(rect(1, 2, 3, 4))};
    // With ten kinds, argument i uses kind i % kind_count, so every kind appears twice; argument
    // 12, for example, is the void pointer again.
    const int kind_count = (int)(sizeof kinds / sizeof kinds[0]);
    std::vector<const value_c *> args;
    std::string expected = "question(";
    for (int i = 0; i < DELAYED_MESSAGE_MAX_ARGS; ++i) {
        const value_c &v = kinds[i % kind_count];
        args.push_back(&v);
        // The expected text is built from the same value_text the listener reports, so only the
        // relabelling of texts below differs.
        std::string text = value_text(v);
        // Every text arrives as an owned copy.
        for (const char *tag : {"PCHAR:", "CONST_PCHAR:"})
            if (text.rfind(tag, 0) == 0)
                text = "STRING:" + text.substr(std::strlen(tag));
        expected += (i ? "," : "") + text;
    }
    expected += ")";
    auto *delayed = new delayed_message_c(owner, "question", args.data(), (int)args.size());
    EXPECT_EQ(delayed->argument_count(), DELAYED_MESSAGE_MAX_ARGS);
    // Asking for the argument one past the last gives a VOID value rather than failing.
    EXPECT_EQ(delayed->argument(DELAYED_MESSAGE_MAX_ARGS).type(), value_c::VOID_VALUE);
    // The caller's buffer changes after construction, yet the expected text still says "pchar", so
    // the text was copied when the message was made.
    pchar[0] = 'X';
    EXPECT_EQ(send(delayed), 1);
    EXPECT_EQ(listener->take(), expected);
    // The listener sees the delayed object itself as the sender.
    EXPECT_EQ(listener->senders.back(), delayed);
}

TEST_F(delayed_message_test, a_twenty_first_argument_is_refused_and_nothing_joins_the_tree)
{
    const value_c one(1);
    // Both 21 and 40 arguments throw, and child_count stays 0, so a refused message is not left
    // under owner.
    for (int count : {21, 40}) {
        std::vector<const value_c *> args((size_t)count, &one);
        EXPECT_EQ(thrown_text([&] { new delayed_message_c(owner, "question", args.data(), count); }),
                  "Too many parameters in delayed message !");
        EXPECT_EQ(child_count(owner), 0);
    }
    // A second construction is caught directly to check which source file the exception names.
    try {
        std::vector<const value_c *> args(21, &one);
        new delayed_message_c(owner, "question", args.data(), 21);
    } catch (const exception_c &e) {
        EXPECT_EQ(e.source_file(), "game/universal_delay.cpp");
    }
}

TEST_F(delayed_message_test, arguments_end_at_the_first_void_value)
{
    const struct
    {
        std::function<delayed_message_c *()> make;
        std::string heard;
    } cases[] = {
        {[&] { return new delayed_message_c(owner, "can_vote", MSG_ARGS_END); }, "can_vote()"},
        {[&] { return new delayed_message_c(owner, "can_vote"); }, "can_vote()"},
        {[&] { return new delayed_message_c(owner, "can_vote", MSG_ARG(3), MSG_ARGS_END, MSG_ARG(4), MSG_ARGS_END); },
         "can_vote(INT:3)"},
        {[&] {
             // MSG_ARG(0) is an int, not the end marker, so INT:0 is delivered and the list runs
             // on to 77.
             return new delayed_message_c(owner, "react_on_answer", MSG_ARG(1), MSG_ARG(0), MSG_ARG(2), MSG_ARG(77),
                                          MSG_ARGS_END);
         },
         "react_on_answer(INT:1,INT:0,INT:2,INT:77)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heard);
        EXPECT_EQ(send(c.make()), 1);
        EXPECT_EQ(listener->take(), c.heard);
    }
}

TEST_F(delayed_message_test, a_text_is_kept_as_it_was_at_construction)
{
    auto buffer = std::make_unique<char[]>(32);
    std::strcpy(buffer.get(), "start_relay");
    auto *delayed = new delayed_message_c(owner, "question", MSG_ARG(buffer.get()), MSG_ARG(1), MSG_ARGS_END);
    // The buffer is overwritten and then freed before sending, so the heard text can only come
    // from a copy made at construction.
    std::strcpy(buffer.get(), "overwritten");
    buffer.reset();
    EXPECT_EQ(send(delayed), 1);
    EXPECT_EQ(listener->take(), "question(STRING:start_relay,INT:1)");
}

TEST_F(delayed_message_test, it_is_sent_once_even_when_its_own_message_asks_again)
{
    auto *delayed = new delayed_message_c(owner, "question", MSG_ARG(5), MSG_ARGS_END);
    // Tracks the delayed object and reads null once it is dead.
    object_pointer_c alive(delayed);
    // Runs while the message is being delivered: the object is already dead and a second send
    // returns 0, so asking again from inside cannot deliver twice.
    listener->on_heard = [&](const std::string &) {
        EXPECT_EQ(alive.get(), nullptr) << "dead while its message travels";
        EXPECT_EQ(send(delayed), 0);
    };
    EXPECT_EQ(send(delayed), 1);
    EXPECT_EQ(listener->take(), "question(INT:5)");
    EXPECT_EQ(send(delayed), 0);
    EXPECT_EQ(listener->take(), "");
    // Only after dead children are collected does owner become empty.
    root->collect_dead_children();
    EXPECT_EQ(child_count(owner), 0);
}

TEST_F(delayed_message_test, other_messages_pass_and_a_dead_parent_takes_it_unsent)
{
    new delayed_message_c(owner, "question", MSG_ARG(5), MSG_ARGS_END);
    // Neither sequence_finished nor tick is claimed by an unsent delayed message; both return 0.
    EXPECT_EQ(root->message(MSG_VAR(sequence_finished), 0, nullptr, MSG_ARGS_END), 0);
    EXPECT_EQ(root->message(MSG_VAR(tick), 0, nullptr, MSG_ARG(1.0f), MSG_ARG(0.1f), MSG_ARGS_END), 0);
    // Ending the parent ends its delayed message, and nothing is heard.
    owner->shutdown_tree();
    root->collect_dead_children();
    EXPECT_EQ(listener->take(), "");
}

// A batch: one step of a sequence that sends several messages (a question's prompt with its
// lens), in the order made, once; one ended before is skipped, and one whose batch ends while an
// earlier message runs goes unsent.
TEST_F(delayed_message_test, a_batch_sends_its_messages_in_the_order_made_once)
{
    auto *batch = new delayed_messages_c(owner);
    new delayed_message_c(batch, "question", MSG_ARG(1), MSG_ARGS_END);
    auto *skipped = new delayed_message_c(batch, "question", MSG_ARG(2), MSG_ARGS_END);
    new delayed_message_c(batch, "can_vote", MSG_ARG(3), MSG_ARGS_END);
    // Ending one child before the send keeps its message out of the batch.
    skipped->shutdown_tree();
    // A send arriving during delivery is still claimed with 1 but delivers nothing more.
    listener->on_heard = [&](const std::string &) { EXPECT_EQ(send(batch), 1) << "claimed, and nothing sent again"; };
    EXPECT_EQ(send(batch), 1);
    // take joins the heard entries with spaces, in the order the messages were made.
    EXPECT_EQ(listener->take(), "question(INT:1) can_vote(INT:3)");
    EXPECT_FALSE(batch->alive());
    EXPECT_EQ(send(batch), 0);
    EXPECT_EQ(listener->take(), "");
    EXPECT_EQ(root->message(MSG_VAR(tick), 0, nullptr, MSG_ARG(1.0f), MSG_ARG(0.1f), MSG_ARGS_END), 0) << "other messages pass";

    auto *cut_short = new delayed_messages_c(owner);
    new delayed_message_c(cut_short, "question", MSG_ARG(4), MSG_ARGS_END);
    new delayed_message_c(cut_short, "can_vote", MSG_ARG(5), MSG_ARGS_END);
    // Ending the batch during its first message stops the second, so only question(INT:4) is
    // heard.
    listener->on_heard = [&](const std::string &) { cut_short->shutdown_tree(); };
    EXPECT_EQ(send(cut_short), 1);
    EXPECT_EQ(listener->take(), "question(INT:4)");
    listener->on_heard = nullptr;
    root->collect_dead_children();
    EXPECT_EQ(child_count(owner), 0);
}

TEST_F(delayed_message_test, a_long_name_is_kept_whole)
{
    // A 300-character name is registered with its own listener, and the heard text must carry it
    // uncut.
    const std::string name(300, 'q');
    auto *heard = new game_listener_c(root.get(), {name});
    auto *delayed = new delayed_message_c(owner, name.c_str(), MSG_ARGS_END);
    EXPECT_EQ(send(delayed), 1);
    EXPECT_EQ(heard->take(), name + "()");
}

} // namespace
