#include "EditorPicturesFixture.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "processor/MidiCCManager.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// While learning, every control carries its learn label ("--" or its controller) on a veil. A host moving
// values repaints the controls that show them and nothing else; whatever part of a label such a repaint
// touches must come out as the whole label drawn afresh shows it, never cut by a neighbour's repaint.
namespace
{
class LearnOverlayRepaint : public test::EditorPicturesFixture
{
protected:
    void learn()
    {
        f.processor.getMidiCCManager().getTree().setProperty(MidiCCManager::learn, true, nullptr);
        settle();
        paintAll();
    }

    // Runs the message loop until what was handed to the message thread so far has been delivered: a
    // message posted now comes after it.
    static void settle()
    {
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([delivered] { *delivered = true; });
        ASSERT_TRUE(test::pumpUntil([&] { return delivered->load(); }));
    }

    // The editor's visible learn overlays, in the editor's coordinates.
    juce::RectangleList<int> overlayAreas()
    {
        juce::RectangleList<int> areas;
        std::function<void(juce::Component&)> walk = [&](juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* mappable = dynamic_cast<TK_MidiMappable_GUI_Base*>(child);
                    mappable != nullptr && child->isVisible() && mappable->getOverlay().isVisible())
                    areas.addWithoutMerging(f.editor->getLocalArea(child, child->getLocalBounds()));
                if (child->isVisible())
                    walk(*child);
            }
        };
        walk(*f.editor);
        return areas;
    }

    // The window's picture against the editor painted whole by the same renderer, within every learn label.
    void expectLabelsWhole(const juce::String& after)
    {
        juce::Image whole(juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
        {
            juce::Graphics g(whole);
            f.editor->paintEntireComponent(g, true);
        }
        const auto areas = overlayAreas();
        ASSERT_FALSE(areas.isEmpty()) << after;
        int apart = 0;
        juce::Point<int> where;
        for (const auto& area : areas)
            if (const auto r = area.getIntersection(whole.getBounds()); !r.isEmpty())
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    for (int x = r.getX(); x < r.getRight(); ++x)
                    {
                        const auto p = window.getPixelAt(x, y), q = whole.getPixelAt(x, y);
                        const auto d = juce::jmax(std::abs(p.getRed() - q.getRed()),
                                                  std::abs(p.getGreen() - q.getGreen()),
                                                  std::abs(p.getBlue() - q.getBlue()));
                        if (d > test::mostLevelsApart)
                        {
                            if (apart == 0)
                                where = {x, y};
                            ++apart;
                        }
                    }
        EXPECT_EQ(apart, 0) << after << ": label pixels apart, the first at " << where.toString();
    }

    std::vector<juce::AudioProcessorParameter*> everyParameter()
    {
        std::vector<juce::AudioProcessorParameter*> all;
        for (auto* p : f.processor.getParameters())
            all.push_back(p);
        return all;
    }
};

// Every parameter set in turn, every other one handed over from a host's thread, each followed by the
// window's repaint of what it asked for; the labels are compared every few values, so that a cut label is
// seen before a later repaint could mend it. Both skins.
TEST_P(LearnOverlayRepaint, EveryLabelIsWholeAfterAnyValueFromEitherThread)
{
    std::mt19937 random(92);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int compareEvery = test::sanitizedBuild ? 120 : 40;
    for (int skin : {0, 1})
    {
        f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, skin, nullptr);
        learn();
        auto parameters = everyParameter();
        std::shuffle(parameters.begin(), parameters.end(), random);
        // A sanitized build looks for what the threads do to memory, which a third of the parameters, of
        // every kind and drawn at random, shows as well; the normal build sets every one.
        if (test::sanitizedBuild)
            parameters.resize(parameters.size() / 3);
        int n = 0;
        for (auto* parameter : parameters)
        {
            const auto value = unit(random);
            const bool fromHost = n % 2 == 1;
            if (fromHost)
                std::thread([parameter, value] { parameter->setValueNotifyingHost(value); }).join();
            else
                parameter->setValueNotifyingHost(value);
            settle();
            paintAskedAreas();
            if (++n % compareEvery == 0 || n == static_cast<int>(parameters.size()))
                expectLabelsWhole(juce::String("skin ") + juce::String(skin) +
                                  (fromHost ? ", from a host's thread: " : ", from the message thread: ") +
                                  parameter->getName(64));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, LearnOverlayRepaint, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
