// The questions the editor asks before it saves, opens or quits: one at a
// time, each a modal popup, all of them one state value (what is asked, what
// comes after, for which file).
#pragma once

#include <string>

#include "document.h"
#include "file_dialog.h"

namespace kelvor::tools {

enum class Question : uint8_t { None, SaveAs, Open, SaveWithProblems, CreateFolder, UnsavedChanges };
// What follows once the map is saved (or its changes given up).
enum class Then : uint8_t { Nothing, Quit, Open };

class Questions {
public:
    explicit Questions(Document &document) : doc_(document) {}

    bool asking() const { return asking_.question != Question::None; }
    Question question() const { return asking_.question; }

    void Save(Then then = Then::Nothing);  // under the map's own name, if it has one
    void SaveAs(Then then = Then::Nothing);
    void Open();                           // after asking about unsaved changes
    void Quit();                           // after asking about unsaved changes

    // What the last answer asks of the window.
    enum class Outcome { None, Quit, Opened };
    // Draws the question being asked; returns what to do now.
    Outcome Draw();

private:
    void TrySave(const std::string &path, SaveConsent consent, Then then);
    void Finish(Then then);
    void Ask(Question question, Then then, std::string path = {}, SaveConsent consent = {});
    void Clear() { asking_ = Asking{}; }
    void DrawFileDialog(const char *title);
    void DrawSaveWithProblems();
    void DrawCreateFolder();
    void DrawUnsavedChanges();

    struct Asking {
        Question question = Question::None;
        Then then = Then::Nothing;
        std::string path;      // the file to save to
        SaveConsent consent;   // what the answers so far allowed
    };
    Document &doc_;
    Asking asking_;
    Outcome outcome_ = Outcome::None;
    FileDialog dialog_;
};

}  // namespace kelvor::tools
