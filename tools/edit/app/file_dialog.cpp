/*
 * Runs a file chooser in which the path is typed into one text field. Tab completes the field from
 * the folder on disk, and the entries of the typed folder are listed below it. Start sets the mode
 * and the first text, and Draw is then called each frame inside the caller's window. The folder is
 * listed again only when the folder part of the text changes. Clicking an entry fills the field,
 * and Accepted decides whether the text can be opened or saved and says why not. Draw returns
 * Chosen, with the path and whether a missing folder should be made, Cancelled or Pending.
 */
#include "file_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "imgui.h"

namespace kelvor::tools {

namespace fs = std::filesystem;

namespace {

// The folder part of a typed path ("" is the current folder) and its last part.
void SplitTyped(const std::string &typed, std::string *folder, std::string *name)
{
    // Only '/' separates folders. For example, "maps/e1m1.map" gives "maps/" and "e1m1.map".
    const size_t slash = typed.rfind('/');
    *folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    *name = slash == std::string::npos ? typed : typed.substr(slash + 1);
}

bool IsMapName(const std::string &name)
{
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    // The test ignores case, so ".MAP" counts.
    for (char &c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".map";
}

int CompleteCallback(ImGuiInputTextCallbackData *data)
{
    const std::string completed = CompletePath(std::string(data->Buf, static_cast<size_t>(data->BufTextLen)));
    // The whole field is replaced by the completion, not only the word at the cursor.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, completed.c_str());
    return 0;
}

}  // namespace

std::vector<std::string> FolderEntries(const std::string &folder)
{
    std::vector<std::string> folders, maps;
    std::error_code ec;
    // An error opening or reading the folder ends the listing quietly with the entries found so
    // far.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden names are never listed.
        if (name.empty() || name[0] == '.') continue;
        std::error_code kind;
        // Folders get a trailing '/'. Files count only when they are maps. A folder that cannot be
        // checked is taken as a file.
        if (it->is_directory(kind)) folders.push_back(name + "/");
        else if (IsMapName(name)) maps.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(maps.begin(), maps.end());
    // Folders come first, then maps, each group sorted by name.
    folders.insert(folders.end(), maps.begin(), maps.end());
    return folders;
}

std::string CompletePath(const std::string &typed)
{
    std::string folder, name;
    SplitTyped(typed, &folder, &name);
    std::vector<std::string> matches;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Hidden entries are skipped only while the name is empty, so typing "." completes them.
        if (entry.rfind(name, 0) != 0 || (name.empty() && entry[0] == '.')) continue;
        std::error_code kind;
        matches.push_back(entry + (it->is_directory(kind) ? "/" : ""));
    }
    if (matches.empty()) return typed;
    // Reduces to the longest prefix shared by all matches. For example, "maps/e1" with e1m1.map
    // and e1m2.map present becomes "maps/e1m".
    std::string common = matches.front();
    for (const std::string &m : matches) {
        size_t n = 0;
        while (n < common.size() && n < m.size() && common[n] == m[n]) ++n;
        common.resize(n);
    }
    // A folder's '/' only when it is the one match.
    if (matches.size() > 1 && !common.empty() && common.back() == '/') common.pop_back();
    return folder + common;
}

void FileDialog::Start(Mode mode, const std::string &path)
{
    mode_ = mode;
    // A path longer than the buffer is cut short.
    std::snprintf(typed_, sizeof typed_, "%s", path.c_str());
    listed_ = "\n";  // never a folder: listed on the first frame
    createFolder_ = false;
    focus_ = true;
}

void FileDialog::List()
{
    std::string folder, name;
    SplitTyped(typed_, &folder, &name);
    if (folder == listed_) return;
    listed_ = folder;
    entries_ = FolderEntries(folder);
}

bool FileDialog::Accepted(std::string *path, bool *createFolder, bool entered)
{
    const std::string typed = typed_;
    std::error_code ec;
    const fs::path file(typed);
    const fs::path folder = file.parent_path();
    const bool folderMissing = !folder.empty() && !fs::exists(folder, ec);
    // A Save path in an existing folder is ready at this point. The branches below can withdraw
    // that or give a reason.
    bool ready = !typed.empty() && typed.back() != '/' && !fs::is_directory(file, ec);
    if (typed.empty() || typed.back() == '/') {
        ImGui::TextDisabled("Type or click a file name.");
    } else if (fs::is_directory(file, ec)) {
        ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "'%s' is a folder.", typed.c_str());
    } else if (mode_ == Mode::Open && !fs::is_regular_file(file, ec)) {
        ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "There is no file '%s'.", typed.c_str());
        ready = false;
    } else if (mode_ == Mode::Save && folderMissing) {
        ImGui::TextColored(ImVec4(1, 0.6f, 0.3f, 1), "The folder '%s' does not exist.", folder.string().c_str());
        ImGui::Checkbox("make the folder", &createFolder_);
        // A missing folder blocks saving until the box is ticked.
        ready = ready && createFolder_;
    } else if (mode_ == Mode::Save && fs::exists(file, ec)) {
        ImGui::TextDisabled("'%s' exists: saving replaces it.", typed.c_str());
    }
    ImGui::BeginDisabled(!ready);
    const bool pressed = ImGui::Button(mode_ == Mode::Open ? "Open" : "Save");
    ImGui::EndDisabled();
    // A refused path does nothing, even when Enter was pressed or an entry double-clicked.
    if (!ready || !(pressed || entered)) return false;
    *path = typed;
    *createFolder = createFolder_ && folderMissing;
    return true;
}

FileDialog::Result FileDialog::Draw(std::string *path, bool *createFolder)
{
    List();
    ImGui::TextDisabled("in %s", fs::absolute(listed_.empty() ? "." : listed_).lexically_normal().string().c_str());
    if (focus_) ImGui::SetKeyboardFocusHere();
    focus_ = false;
    ImGui::SetNextItemWidth(520);
    const bool entered = ImGui::InputText("file (Tab completes)", typed_, sizeof typed_,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion,
                                          CompleteCallback);
    // After Enter, the field keeps focus on the next frame.
    if (entered) focus_ = true;  // a refused name stays in the field
    ImGui::BeginChild("entries", ImVec2(520, 220), true);
    std::string folder, name;
    SplitTyped(typed_, &folder, &name);
    auto pick = [&](const std::string &entry) {
        // "../" is added to the typed folder's text. The new folder is then listed on the next
        // frame.
        const std::string next = entry == "../" ? folder + "../" : folder + entry;
        std::snprintf(typed_, sizeof typed_, "%s", next.c_str());
        focus_ = true;
    };
    if (ImGui::Selectable("../")) pick("../");
    bool doubleClicked = false;
    for (const std::string &entry : entries_)
        if (ImGui::Selectable(entry.c_str(), entry == name, ImGuiSelectableFlags_AllowDoubleClick)) {
            pick(entry);
            // Double-clicking a file accepts it. Double-clicking a folder only moves into it.
            doubleClicked = ImGui::IsMouseDoubleClicked(0) && entry.back() != '/';
        }
    ImGui::EndChild();
    // Return in the field or anywhere in the dialog.
    const bool enter = entered || (ImGui::IsWindowFocused() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    if (Accepted(path, createFolder, enter || doubleClicked)) return Result::Chosen;
    ImGui::SameLine();
    // Cancel is checked only when nothing was chosen this frame, and Escape counts as Cancel.
    return ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) ? Result::Cancelled
                                                                                                 : Result::Pending;
}

}  // namespace kelvor::tools
