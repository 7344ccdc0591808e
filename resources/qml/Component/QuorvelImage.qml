import QtQuick 2.12

// Square picture drawn in grey while disabled.
Image {
    id: image

    property int size: 36

    width: size
    height: size
    layer.enabled: !enabled
    layer.effect: ShaderEffect {
        fragmentShader: "
            varying highp vec2 qt_TexCoord0;
            uniform sampler2D source;
            uniform lowp float qt_Opacity;
            void main() {
                lowp vec4 pixel = texture2D(source, qt_TexCoord0);
                lowp float grey = dot(pixel.rgb, vec3(0.344, 0.5, 0.156));
                gl_FragColor = vec4(grey, grey, grey, pixel.a) * qt_Opacity;
            }"
    }
}
