// The names QML reaches after the registration, as a workspace's QML files
// import them.
#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"

namespace {

struct Created {
    // Owns the created root object, which is null when creation failed.
    std::unique_ptr<QObject> object;
    QString errors;
};

// The qrc URL only serves as the base of the inline QML; the error text is read after create so it
// includes creation errors.
Created Create(QQmlEngine& engine, const char* qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/registration_test.qml")));
    Created created{std::unique_ptr<QObject>(component.create()), component.errorString()};
    return created;
}

TEST(QmlRegistration, BrandGuideHoldsTheBrandColoursAndFont) {
    QQmlEngine engine;
    const Created guide = Create(engine, R"(
        import QtQuick 2.15
        import VM.BrandGuide 1.0
        QtObject {
            property color deepBlue: BrandGuide.deepBlue
            property color spaceBlue: BrandGuide.spaceBlue
            property color velmarRed: BrandGuide.velmarRed
            property color spaceBlack: BrandGuide.spaceBlack
            property color coolLime: BrandGuide.coolLime
            property color offWhite: BrandGuide.offWhite
            property string fontFamily: BrandGuide.fontFamily
        })");
    ASSERT_TRUE(guide.object) << guide.errors.toStdString();
    // Each expected colour is written as QColor::name() gives it: lowercase #rrggbb.
    for (const auto& [name, colour] : {std::pair{"deepBlue", "#253447"},
                                       {"spaceBlue", "#345089"},
                                       {"velmarRed", "#e30613"},
                                       {"spaceBlack", "#000000"},
                                       {"coolLime", "#69af44"},
                                       {"offWhite", "#ffffff"}}) {
        EXPECT_EQ(guide.object->property(name).value<QColor>().name().toStdString(), colour)
            << name;
    }
    EXPECT_EQ(guide.object->property("fontFamily").toString(), QStringLiteral("Segoe UI"));
}

TEST(QmlRegistration, ItemsAreCreatableAndEveryEnumerationNameReachesEveryKey) {
    QQmlEngine engine;
    const Created view = Create(engine, R"(
        import ZrbQuick 1.0
        ImageView {
            property int viewport: UploadMode.Viewport
            property int on: LabelScale.On
            property int viewportThroughLabelScale: LabelScale.Viewport
            property int panoramaThroughUploadMode: UploadMode.Panorama
            property int factor2: ZoomID.Factor2
            ImageLabel { objectName: "label" }
        })");
    ASSERT_TRUE(view.object) << view.errors.toStdString();
    EXPECT_TRUE(qobject_cast<Zrb::UI::Quick::ImageViewItem*>(view.object.get()));
    // The nested ImageLabel becomes a child of the view and is found by its objectName.
    EXPECT_TRUE(view.object->findChild<Zrb::UI::Quick::ImageLabelItem*>("label"));
    EXPECT_EQ(view.object->property("viewport").toInt(),
              static_cast<int>(Zrb::UI::UploadMode::Viewport));
    EXPECT_EQ(view.object->property("on").toInt(), static_cast<int>(Zrb::UI::LabelScale::On));
    EXPECT_EQ(view.object->property("viewportThroughLabelScale").toInt(),
              static_cast<int>(Zrb::UI::UploadMode::Viewport));
    EXPECT_EQ(view.object->property("panoramaThroughUploadMode").toInt(),
              static_cast<int>(Zrb::UI::ZoomID::Panorama));
    EXPECT_EQ(view.object->property("factor2").toInt(), static_cast<int>(Zrb::UI::ZoomID::Factor2));
}

TEST(QmlRegistration, EnumerationNamesCannotBeCreated) {
    QQmlEngine engine;
    // Each enumeration name is registered as a type that cannot be created; creating one must fail
    // with this error text.
    for (const char* qml : {"import ZrbQuick 1.0\nZoomID {}", "import ZrbQuick 1.0\nUploadMode {}",
                            "import ZrbQuick 1.0\nLabelScale {}"}) {
        const Created created = Create(engine, qml);
        EXPECT_FALSE(created.object) << qml;
        EXPECT_TRUE(created.errors.contains("ZRB: cannot object for enumerations"))
            << created.errors.toStdString();
    }
}

}  // namespace
