// A dialog double: it records every box and answers confirmations and choosers as it is told.
#pragma once

#include "services/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_machine {

// Each override records its call in `shown` first and then returns at once, without blocking.
// Answers are used up in the order they were queued, so a test queues them before it triggers the
// code that asks.
class FakeDialogs : public platform::Dialogs {
public:
    struct Shown {
        std::string kind;  // "error", "confirm", "open"
        std::string title;
        std::string message;
        platform::DialogType type = platform::DialogType::Error;  // a confirmation's icon
        platform::DialogButton defaultButton = platform::DialogButton::Ok;  // a confirmation's Return
        // Not owned, and kept after the call returns; compare it rather than follow it, since the
        // widget may be gone by then.
        QWidget* owner = nullptr;  // the window the box was made for
    };
    std::vector<Shown> shown;
    std::deque<platform::DialogButton> nextAnswers;  // confirmations; No when empty
    // A queued nullopt also cancels, which allows a cancelled chooser between two that return a
    // file.
    std::deque<std::optional<std::string>> nextFiles;  // choosers; cancelled when empty

    void setNextAnswer(platform::DialogButton answer) { nextAnswers.push_back(answer); }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == "error")
                out.push_back(s.message);
        return out;
    }

    void showError(QWidget* owner, const std::string& title, const std::string& message) override
    {
        shown.push_back({"error", title, message, platform::DialogType::Error, platform::DialogButton::Ok, owner});
    }
    platform::DialogButton confirm(QWidget* owner, const std::string& title, const std::string& message,
                                   platform::DialogType type, platform::DialogButton defaultButton) override
    {
        shown.push_back({"confirm", title, message, type, defaultButton, owner});
        // With one Ok queued and two confirmations, the first returns Ok and the second No.
        if (nextAnswers.empty())
            return platform::DialogButton::No;
        const auto answer = nextAnswers.front();
        nextAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> openFile(QWidget* owner, const std::string& title, const std::string& filter,
                                        const std::string&) override
    {
        // `message` holds the filter for choosers, and the type and button are only placeholders.
        // The last argument is not recorded.
        shown.push_back({"open", title, filter, platform::DialogType::Information, platform::DialogButton::Ok, owner});
        if (nextFiles.empty())
            return std::nullopt;
        auto file = nextFiles.front();
        nextFiles.pop_front();
        return file;
    }
};

}  // namespace testing_machine
