#pragma once
// The app's configuration record, a data asset ("AppMeta.asset.xml", see
// framework/core/data_asset.h), and the process-wide table of configuration
// values read by key.
//
// The value table is static: GameApp::OnAppLoad fills it (Init) from the
// asset's own values and then from its value text, and the engine empties it
// at shutdown and in ReloadApp. Every AppMeta answers GetMetaValue from the
// same table. Main thread only.
//
// Value text (XML): every child <value key="..." value="..."/> of the root
// is one value; children with other tags are skipped.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/data_asset.h"
#include "framework/core/gobject.h"
#include "gameengine/assets/resources.h"

namespace PirnEngine {

// One configuration value authored in the asset itself.
struct ValueMeta {
    std::string m_key;
    std::string m_value;
    const std::string& key() const { return m_key; }
    const std::string& value() const { return m_value; }
};

class IAppMeta {
public:
    virtual ~IAppMeta() = default;
    virtual std::string AppName() const = 0;
    virtual int AppId() const = 0;
    virtual std::string AppVersion() const = 0;
    // The value of the key; a key not in the table writes the warning
    // "AppMeta - ValueMeta with key: {0} is not configed!" and gives empty
    // text (there is no null text).
    virtual std::string GetMetaValue(const std::string& key) = 0;
    // As GetMetaValue, and takes the key out of the table for the whole
    // process, so the next read of it warns.
    virtual std::string DequeueMetaValue(const std::string& key) = 0;
};

class AppMeta final : public GScriptableObject, public IAppMeta {
public:
    AppMeta() = default;

    std::string AppName() const override { return m_appName; }
    int AppId() const override { return m_appId; }
    std::string AppVersion() const override { return m_appVersion; }
    std::string EngineVersion() const { return m_engineVersion; }
    bool isDebugLog() const { return m_isDebugLog; }
    int targetFrameRate() const { return m_targetFrameRate; }
    const std::vector<ValueMeta>& valueMetas() const { return m_valueMetas; }
    const std::vector<std::shared_ptr<ge::TextAsset>>& textMetas() const { return m_textMetas; }

    std::string GetMetaValue(const std::string& key) override;
    std::string DequeueMetaValue(const std::string& key) override;

    // InitValueMetas.
    void Init();
    // Empties the table, adds the asset's values in order (a key repeated
    // among them throws ge::DuplicateKeyException, leaving the table partly
    // filled), then reads the value text (InitValueMetaAsset).
    void InitValueMetas();
    // Adds each <value> of the value text in document order: a key already
    // in the table writes the engine-log line "ValueMeta : Same Key : {0} was
    // define " and keeps the earlier value; an element that cannot be added
    // (no key) writes "AppMeta : {message}" and the rest are still read.
    // Throws ge::NullReferenceException when the asset has no value text and
    // ge::ContentException when the text is not XML.
    void InitValueMetaAsset();

    // The first named text whose asset name is fileName; none throws
    // ge::NullReferenceException "TextMeta: '{0}' is not exists!".
    std::shared_ptr<ge::TextAsset> LoadTextMeta(std::string_view fileName) const;
    std::shared_ptr<ge::TextAsset> LoadModuleTextMeta() const { return m_modulesAsset; }
    std::shared_ptr<ge::TextAsset> LoadWidgetTextMeta() const { return m_widgetsAsset; }
    const std::string& GetStartModule() const { return m_startModule; }

    // Empties the value table.
    static void UnLoad();
    // Test door: the table as it stands.
    static const std::map<std::string, std::string>& metas() { return m_metas; }

    // The version value by which versions compare: "And-" removed, split at
    // ".", the first three parts read as integers a, b, c (white space and a
    // sign allowed), a * 100 + b * 10 + c. Fewer than three parts, or a part
    // that is not an integer, gives 0. So 1.10.0 and 2.0.0 compare equal.
    static int VersionValue(std::string_view version);

private:
    friend struct AppMetaFields;

    std::string m_appName = "raredaro";
    int m_appId = 1000;
    std::string m_appVersion = "0.0.1";
    std::string m_engineVersion = "0.0.1";
    bool m_isDebugLog = false;
    int m_targetFrameRate = 30;
    std::string m_startModule;
    std::shared_ptr<ge::TextAsset> m_modulesAsset;
    std::shared_ptr<ge::TextAsset> m_widgetsAsset;
    std::shared_ptr<ge::TextAsset> m_valueMetasAsset;
    std::vector<ValueMeta> m_valueMetas;
    std::vector<std::shared_ptr<ge::TextAsset>> m_textMetas;

    static inline std::map<std::string, std::string> m_metas;
};

}  // namespace PirnEngine
