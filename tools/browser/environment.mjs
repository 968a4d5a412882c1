// The environment of every browser that the harness starts, whatever its engine, and of the
// drivers that start them: what of the inherited one they are not given, and the fonts,
// language, locale and time zone they are given in its place, so that a page looks and behaves
// the same on every machine, a contributor's desktop as CI.
// The harness's own fonts (see the file): the text of every page it shows is drawn with them.
export const FONTCONFIG_FILE = new URL('../fonts.conf', import.meta.url).pathname;
export const LANGUAGE = 'en-US'; // of the browser's interface and of what it tells the page
const LOCALE = 'C.UTF-8'; // the C library's, for the browsers and all that they start
export const WEBKIT_LOCALE = 'C'; // the locale in which WebKit tells the page LANGUAGE
const TIME_ZONE = 'UTC';

// What of the inherited environment a browser is not given. The display variables would put
// its windows on the user's screen; the rest would let the machine's or the user's settings
// into what it draws and tells the page: their language and locale, their fonts, their
// configuration and data folders, and their desktop's settings, which a browser reads over the
// session's message bus and from GTK's variables.
const NOT_INHERITED =
  /^(DISPLAY|WAYLAND_DISPLAY|LANGUAGE|LC_\w+|FONTCONFIG_\w+|XDG_(CONFIG|DATA|CACHE|STATE)_(HOME|DIRS)|DBUS_SESSION_BUS_ADDRESS|GTK_\w+|GDK_\w+)$/;

// The environment of every browser process that the harness starts, of any engine, and of the
// drivers that start them: the inherited one, less what NOT_INHERITED names, with the harness's
// fonts, one locale and one time zone, and `home` as the user's home folder, so that nothing in
// the user's own (~/.config, ~/.local/share/fonts, ~/.fonts.conf...) is read. `home` is an
// empty folder of the caller's, which it removes once the browser has ended.
export function browserEnvironment(home) {
  if (!home) {
    throw new Error('browserEnvironment needs a home folder for the browser');
  }
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !NOT_INHERITED.test(name)));
  return { ...env, HOME: home, FONTCONFIG_FILE, LANG: LOCALE, LC_ALL: LOCALE, TZ: TIME_ZONE };
}
