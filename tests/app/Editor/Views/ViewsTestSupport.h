#pragma once
// What the editor views' tests share: an editor model over test doubles with
// a light theme, and a count of a session's undo steps.

#include "app/Editor/EditorModelHarness.h"

#include "UI/ColorPanelBridge.h"
#include "UI/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace tavrelo::test {

/// How many steps the session can undo.
inline int undoSteps(AnnotationSession session) {
    int steps = 0;
    while (session.canUndo()) {
        session.undo();
        ++steps;
    }
    return steps;
}

class EditorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::Theme::setCurrentScheme(app::ColorScheme::light);
        QApplication::setPalette(app::Theme::palette(app::ColorScheme::light));
    }

    app::EditorModel& model() { return *h.model; }
    int currentUndoSteps() {
        const AnnotationSession* session = model().currentSession();
        return session ? undoSteps(*session) : 0;
    }
    /// The annotation with this id in the current session.
    std::optional<Annotation> annotationWithID(const Uuid& id) {
        const AnnotationSession* session = model().currentSession();
        if (!session) return std::nullopt;
        for (const Annotation& a : *session->document().annotations)
            if (a.id() == id) return a;
        return std::nullopt;
    }
    /// Adds an annotation in one step that the test then forgets about.
    Annotation add(AnnotationShape shape, AnnotationStyle style = AnnotationStyle::kDefault) {
        Annotation a = annotation(std::move(shape), style);
        model().edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        return a;
    }

    /// Recognises the current image into `lines`: the model then holds a
    /// presentation (copied when there was text).
    void presentRecognized(std::vector<std::string> lines) {
        RecognizedText result;
        for (std::string& t : lines) result.lines.push_back({Text(std::move(t)), QRectF(0, 0, 10, 10), 1});
        model().recognizeText(std::nullopt);
        h.recognition.answerText(result);
        settle();
    }
    /// Redacts the current image, finding `regions`: the model then holds
    /// the summary as its notice.
    void redactFinding(std::vector<SensitiveRegion> regions) {
        model().redactSensitiveData();
        h.recognition.answerRegions(std::move(regions));
        settle();
    }

    EditorHarness h;
    /// The colour panel the test's style bars share.
    app::ColorPanelBridge colorPanel;
};

} // namespace tavrelo::test
