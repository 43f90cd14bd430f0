/*
 * Runs the editor's save, open and quit questions as a small state machine. Ask stores one Asking
 * value and, for a file choice, starts the file dialog. Draw runs every frame, keeps that
 * question's modal popup open and passes it to one drawer. Each drawer copies asking_ before Clear
 * so that its follow-up (TrySave, Finish or Ask) can set the next question. TrySave turns the
 * document's save result into the next question, and Finish carries out the pending Then. A quit
 * or opened map reaches the caller through the Outcome returned by Draw.
 */
#include "questions.h"

#include <filesystem>

#include "imgui.h"

namespace kelvor::tools {

namespace {

const char *TitleOf(Question question)
{
    switch (question) {
    case Question::SaveAs: return "Save as";
    case Question::Open: return "Open";
    case Question::SaveWithProblems: return "Save with problems?";
    case Question::CreateFolder: return "Make the folder?";
    case Question::UnsavedChanges: return "Unsaved changes";
    default: return "";
    }
}

// A Cancel button after the question's other buttons; Escape presses it.
bool Cancelled()
{
    ImGui::SameLine();
    return ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
}

}  // namespace

// A new question replaces any pending one. Save as starts the dialog at the map's current path;
// Open starts it in that path's folder with a trailing slash, or with an empty path when there is
// no folder.
void Questions::Ask(Question question, Then then, std::string path, SaveConsent consent)
{
    asking_ = Asking{question, then, std::move(path), consent};
    if (question == Question::SaveAs || question == Question::Open) {
        const std::string &current = doc_.path();
        const std::string folder = std::filesystem::path(current).parent_path().string();
        dialog_.Start(question == Question::SaveAs ? FileDialog::Mode::Save : FileDialog::Mode::Open,
                      question == Question::SaveAs ? current : (folder.empty() ? "" : folder + "/"));
    }
}

void Questions::Save(Then then) { TrySave(doc_.path(), {}, then); }

void Questions::SaveAs(Then then) { Ask(Question::SaveAs, then); }

void Questions::Open()
{
    if (doc_.modified()) Ask(Question::UnsavedChanges, Then::Open);
    else Ask(Question::Open, Then::Nothing);
}

void Questions::Quit()
{
    if (doc_.modified()) Ask(Question::UnsavedChanges, Then::Quit);
    else outcome_ = Outcome::Quit;
}

// Consent grows with each answer, so the same question is never asked twice. For example, a map
// with problems going to a missing folder first gets HasProblems; "Save anyway" retries with
// problems allowed and gets NoFolder; "Make it and save" retries with both allowed.
void Questions::TrySave(const std::string &path, SaveConsent consent, Then then)
{
    switch (doc_.Save(path, consent)) {
    case SaveOutcome::Saved: Finish(then); break;
    case SaveOutcome::NeedsName: Ask(Question::SaveAs, then); break;
    case SaveOutcome::HasProblems: Ask(Question::SaveWithProblems, then, path, consent); break;
    case SaveOutcome::NoFolder: Ask(Question::CreateFolder, then, path, consent); break;
    // Clearing here means no popup stays open after a failed write.
    case SaveOutcome::Failed: Clear(); break;  // the status line says why
    }
}

void Questions::Finish(Then then)
{
    Clear();
    if (then == Then::Quit) outcome_ = Outcome::Quit;
    // A save that came before opening another map now asks which file to open.
    if (then == Then::Open) Ask(Question::Open, Then::Nothing);
}

Questions::Outcome Questions::Draw()
{
    const Question question = asking_.question;
    if (question != Question::None) {
        const char *title = TitleOf(question);
        // The popup is opened only once per question; after that ImGui keeps it open.
        if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
        if (question == Question::SaveAs || question == Question::Open) DrawFileDialog(title);
        if (question == Question::SaveWithProblems) DrawSaveWithProblems();
        if (question == Question::CreateFolder) DrawCreateFolder();
        if (question == Question::UnsavedChanges) DrawUnsavedChanges();
    }
    // The outcome is reported once and then reset, so the next frame does not repeat it.
    const Outcome outcome = outcome_;
    outcome_ = Outcome::None;
    return outcome;
}

void Questions::DrawFileDialog(const char *title)
{
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    std::string path;
    bool createFolder = false;
    const FileDialog::Result result = dialog_.Draw(&path, &createFolder);
    // Kept by value because Clear wipes asking_, while the follow-up below still needs its
    // question and Then.
    const Asking asking = asking_;
    if (result != FileDialog::Result::Pending) {
        Clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // Follow-ups run after EndPopup, so a question they ask gets its own popup on a later Draw.
    if (result == FileDialog::Result::Cancelled) doc_.Say(asking.question == Question::Open ? "not opened" : "not saved");
    if (result != FileDialog::Result::Chosen) return;
    if (asking.question == Question::SaveAs) {
        // A name picked in the dialog starts with problems not yet allowed, so the problem check
        // runs again for it.
        TrySave(path, {false, createFolder}, asking.then);
        return;
    }
    std::string error;
    if (doc_.Open(path, &error)) outcome_ = Outcome::Opened;
    else doc_.Say(error);
}

void Questions::DrawSaveWithProblems()
{
    if (!ImGui::BeginPopupModal(TitleOf(Question::SaveWithProblems), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("The map has %zu problem(s); the game may not play it as drawn.", doc_.Problems().size());
    ImGui::Text("Save it to '%s' anyway?", asking_.path.c_str());
    const Asking asking = asking_;
    const bool save = ImGui::Button("Save anyway") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    // The check is short-circuited, so Cancel is not drawn on the frame Save is pressed.
    const bool cancel = !save && Cancelled();
    if (save || cancel) {
        Clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (cancel) doc_.Say("not saved");
    if (save) TrySave(asking.path, {true, asking.consent.createFolder}, asking.then);
}

void Questions::DrawCreateFolder()
{
    if (!ImGui::BeginPopupModal(TitleOf(Question::CreateFolder), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const std::string folder = std::filesystem::path(asking_.path).parent_path().string();
    ImGui::Text("The folder '%s' does not exist.", folder.c_str());
    const Asking asking = asking_;
    const bool make = ImGui::Button("Make it and save") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    ImGui::SameLine();
    const bool other = ImGui::Button("Save as...");
    const bool cancel = !make && !other && Cancelled();
    if (make || other || cancel) {
        Clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (cancel) doc_.Say("not saved");
    // Keeps any problems consent already given and adds the folder consent.
    if (make) TrySave(asking.path, {asking.consent.problems, true}, asking.then);
    // Picking another name keeps the pending Then, so a quit or open still follows the save.
    if (other) Ask(Question::SaveAs, asking.then);
}

void Questions::DrawUnsavedChanges()
{
    if (!ImGui::BeginPopupModal(TitleOf(Question::UnsavedChanges), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("The map has changes that are not saved.");
    const Asking asking = asking_;
    const bool save = ImGui::Button(asking.then == Then::Quit ? "Save and quit" : "Save first");
    ImGui::SameLine();
    const bool drop = ImGui::Button(asking.then == Then::Quit ? "Quit without saving" : "Give them up");
    const bool cancel = !save && !drop && Cancelled();
    if (save || drop || cancel) {
        Clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    // A map with no name goes on to Save as with the same Then.
    if (save) Save(asking.then);
    // Giving up the changes skips saving and carries out the pending quit or open at once.
    if (drop) Finish(asking.then);
}

}  // namespace kelvor::tools
